// Added to a test page for headless Chromium: once the page and all its frames have loaded and their fonts
// are ready, writes the computed style of every element with an id, per frame (by frame name; "_top" for
// the page itself), as JSON into <script type="application/json" id="tw-result">, which --dump-dom prints.
window.addEventListener("load", async () => {
  const props = [
    "color", "background-color", "font-size", "font-weight", "font-style", "font-family",
    "margin-top", "margin-right", "margin-bottom", "margin-left",
    "padding-top", "padding-right", "padding-bottom", "padding-left",
    "border-top-width", "border-top-style", "border-top-color",
    "text-align", "vertical-align", "text-decoration-line", "white-space", "display",
    "list-style-type", "list-style-image",
  ];
  async function collect(doc) {
    await doc.fonts.ready;
    const out = {};
    for (const el of doc.querySelectorAll("[id]")) {
      const cs = doc.defaultView.getComputedStyle(el);
      const o = {};
      for (const p of props) o[p] = cs.getPropertyValue(p);
      out[el.id] = o;
    }
    return out;
  }
  const result = {};
  for (const f of document.querySelectorAll("iframe[name]")) result[f.name] = await collect(f.contentDocument);
  result["_top"] = await collect(document);
  const s = document.createElement("script");
  s.type = "application/json";
  s.id = "tw-result";
  s.textContent = JSON.stringify(result);
  document.body.appendChild(s);
});
