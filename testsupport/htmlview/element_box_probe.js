// Added to a test page for headless Chromium: once the page and its frames have loaded, writes the border box
// of every element with an id, per frame, as "frame id left top width height" records separated by ";" in
// {"boxes": "..."} into <script type="application/json" id="tw-result">, which --dump-dom prints.
window.addEventListener("load", async () => {
  const records = [];
  for (const f of document.querySelectorAll("iframe[name]")) {
    const doc = f.contentDocument;
    await doc.fonts.ready;
    for (const el of doc.querySelectorAll("[id]")) {
      const r = el.getBoundingClientRect();
      records.push([f.name, el.id, r.left, r.top, r.width, r.height].join(" "));
    }
  }
  const s = document.createElement("script");
  s.type = "application/json";
  s.id = "tw-result";
  s.textContent = JSON.stringify({boxes: records.join(";")});
  document.body.appendChild(s);
});
