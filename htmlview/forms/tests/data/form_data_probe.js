// Added to a test page for headless Chromium: once the page and its frames have loaded, writes for every frame
// the entries of each of its forms, [...new FormData(form)] as [name, value] pairs, as JSON into
// <script type="application/json" id="tw-result">, which --dump-dom prints.
window.addEventListener("load", () => {
  const result = {};
  for (const f of document.querySelectorAll("iframe[name]")) {
    const forms = [];
    for (const form of f.contentDocument.querySelectorAll("form"))
      forms.push([...new FormData(form)].map(([n, v]) => [n, typeof v === "string" ? v : "(file)"]));
    result[f.name] = forms;
  }
  const s = document.createElement("script");
  s.type = "application/json";
  s.id = "tw-result";
  s.textContent = JSON.stringify(result);
  document.body.appendChild(s);
});
