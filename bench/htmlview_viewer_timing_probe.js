// Added to the viewer benchmark's page for headless Chromium: once the page and its frames have loaded, times
// in each frame how long Chromium takes to build and lay out the frame's body from its HTML (innerHTML, then
// offsetHeight to force the layout), 40 times after 5 warm-up rounds, and writes the median and the fastest
// round in milliseconds per frame as JSON into <script type="application/json" id="tw-result">, which
// --dump-dom prints.
window.addEventListener("load", () => {
  const result = {};
  for (const f of document.querySelectorAll("iframe[name]")) {
    const doc = f.contentDocument;
    const html = doc.body.innerHTML;
    const times = [];
    for (let i = 0; i < 45; ++i) {
      const t0 = performance.now();
      doc.body.innerHTML = html;
      const h = doc.body.offsetHeight;
      const t1 = performance.now();
      if (h < 0) throw new Error("no layout");
      if (i >= 5) times.push(t1 - t0);
    }
    times.sort((a, b) => a - b);
    result[f.name] = {median_ms: times[times.length >> 1], min_ms: times[0], height: doc.body.offsetHeight};
  }
  const s = document.createElement("script");
  s.type = "application/json";
  s.id = "tw-result";
  s.textContent = JSON.stringify(result);
  document.body.appendChild(s);
});
