// Added to a test page for headless Chromium: once the page and all its frames have loaded and their fonts
// are ready, writes the line boxes of every element with an id, per frame, as JSON into
// <script type="application/json" id="tw-result">, which --dump-dom prints. A line is
// {word, left, right, top, height}: its first word (up to a space or no-break space) and the box of its visible
// characters (spaces and soft hyphens left out), relative to the element's own box, from one Range per
// character.
window.addEventListener("load", async () => {
  async function collect(doc) {
    await doc.fonts.ready;
    const out = {};
    for (const el of doc.querySelectorAll("[id]")) {
      const box = el.getBoundingClientRect();
      const lines = [];
      let line = null;
      const walker = doc.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const text = node.textContent;
        for (let i = 0; i < text.length; ++i) {
          const ch = text[i];
          const range = doc.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          // A character just after a break may also report an empty box at the end of the line before:
          // its own box is the last one with a size.
          let r = null;
          for (const c of range.getClientRects()) if (c.width > 0 || c.height > 0) r = c;
          if (!r) continue;
          const top = Math.round(r.top - box.top);
          const blank = ch === " " || ch === "\u00a0" || ch === "\u00ad" || ch === "\n";
          if (!line || Math.abs(top - line.top) > 1) {
            if (blank) continue;
            line = {word: "", wordDone: false, left: r.left - box.left, right: r.right - box.left, top: top,
                    height: r.height};
            lines.push(line);
          }
          if (blank) {
            if (ch !== "\u00ad") line.wordDone = true;
            continue;
          }
          if (!line.wordDone) line.word += ch;
          line.left = Math.min(line.left, r.left - box.left);
          line.right = Math.max(line.right, r.right - box.left);
        }
      }
      out[el.id] = lines.map(l => ({word: l.word, left: l.left, right: l.right, top: l.top, height: l.height}));
    }
    return out;
  }
  const result = {};
  for (const f of document.querySelectorAll("iframe[name]")) result[f.name] = await collect(f.contentDocument);
  const s = document.createElement("script");
  s.type = "application/json";
  s.id = "tw-result";
  s.textContent = JSON.stringify(result);
  document.body.appendChild(s);
});
