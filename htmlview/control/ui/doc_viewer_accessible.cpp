/*
 * Presents a viewer's page to screen readers through Qt's accessibility layer, as a document of
 * plain text whose children are its links. A factory, installed once, hands Qt an interface for
 * the viewer and for each link stop. Both rest on a readable text built section by section, in
 * which every character is paired with its display position, so offsets a reader asks about can be
 * turned into places, selections and scrolling, and back. The viewer's interface keeps that text
 * until a page counter, stored as a property on the viewer, changes. The counter must therefore be
 * raised on each new page.
 */
#include "htmlview/control/ui/doc_viewer_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>
#include <climits>

#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/document/html_section.h"
#include "htmlview/text/font_cache.h"

namespace tidewell::htmlview {

namespace {

constexpr char16_t kLineBreak = u'\n';
constexpr const char* kPageNumber = "tw-page-number";

// How many pages the viewer showed: the readable text is kept for one page.
int PageNumber(const TDocViewer& viewer) {
  // A viewer without the property yet yields an invalid variant, which converts to 0, so counting
  // needs no set-up.
  return viewer.property(kPageNumber).toInt();
}
constexpr char16_t kCellBreak = u' ';

// The end of the page's display positions.
int PageEnd(const ThtDocument& d) {
  int end = d.Len;
  if (d.Count() > 0) {
    const TSectionBase* last = d[d.Count() - 1];
    // Takes the larger of the two ends: with Len 40 and a last section starting at 38 with length
    // 5, the page ends at 43.
    end = std::max(end, last->StartCurs + last->Len);
  }
  return end;
}

// The display range of a link's text (its first run's link).
bool LinkRange(const TDocViewer& viewer, const TFontObj* run, int& first, int& end) {
  // The URL's own positions are not display positions and must go through FindDisplayPos. A
  // negative position, or a range that comes out empty, means there is no text to name or place
  // the link by.
  if (!run || run->Url().utStart < 0 || run->Url().utLast < 0) return false;
  first = viewer.FindDisplayPos(run->Url().utStart, false);
  end = viewer.FindDisplayPos(run->Url().utLast, false);
  return first >= 0 && end > first;
}

// A place of the page on the screen: from a display position, in the drawing surface's coordinates.
QRect PlaceOnSurface(const TDocViewer& viewer, int position, int nextPosition) {
  int x = 0, y = 0, nx = 0, ny = 0;
  if (!viewer.DisplayPosToXy(position, x, y)) return {};
  char16_t ch = 0;
  const ThtFont* font = nullptr;
  // Height and width start from fallbacks of 16 and 8, so a position that has a place but no
  // usable font still gives a non-empty rectangle.
  int height = 16;
  if (viewer.GetCharAtPos(position, ch, font) && font && font->tmHeight > 0) height = font->tmHeight;
  int width = 8;
  // The width is measured only when the next position lies further right on the same line. A link
  // that wraps to another line therefore keeps the width 8 at its first character.
  if (viewer.DisplayPosToXy(nextPosition, nx, ny) && ny == y && nx > x) width = nx - x;
  // Display coordinates count from the top of the page, so the scroll offsets are taken off: y 500
  // with the page scrolled by 300 is drawn at 200.
  return QRect(x - viewer.HScrollBarPosition(), y - viewer.VScrollBarPosition(), width, height);
}

QRect SurfaceToScreen(const TDocViewer& viewer, const QRect& r) {
  return r.isEmpty() ? QRect() : QRect(viewer.PaintPanel()->mapToGlobal(r.topLeft()), r.size());
}

// A link's keyboard stop as a link: named by its text, pressed to follow it, where its text is on the screen.
class TLinkStopAccessible : public QAccessibleWidget {
 public:
  explicit TLinkStopAccessible(TLinkStop* stop) : QAccessibleWidget(stop, QAccessible::Link) {}
  TLinkStop* Stop() const { return static_cast<TLinkStop*>(widget()); }
  TDocViewer* Viewer() const {
    for (QWidget* w = widget()->parentWidget(); w; w = w->parentWidget())
      if (auto* v = qobject_cast<TDocViewer*>(w)) return v;
    return nullptr;
  }
  const TFontObj* Run() const { return Stop()->Control() ? Stop()->Control()->Run : nullptr; }

  QString text(QAccessible::Text t) const override {
    const TDocViewer* viewer = Viewer();
    const TFontObj* run = Run();
    if (!viewer || !run) return {};
    if (t == QAccessible::Name) {
      int first = 0, end = 0;
      if (!LinkRange(*viewer, run, first, end)) return QString::fromStdU16String(run->Url().URL);
      const TReadableText page = ReadableText(*viewer);
      const int a = page.OffsetOf(first), b = page.OffsetOf(end);
      // Joins a wrapped link's text into one line, since simplified() turns line breaks and runs
      // of blanks into single spaces. A link with no readable text, such as one around a picture,
      // falls back to its title.
      const QString said = page.Text.mid(a, b - a).simplified();
      return said.isEmpty() ? QString::fromStdU16String(run->Title()) : said;
    }
    if (t == QAccessible::Description) return QString::fromStdU16String(run->Title());
    if (t == QAccessible::Value) return QString::fromStdU16String(run->Url().URL);
    return {};
  }
  // Reports the viewer itself as parent, whatever widgets lie between, to match the viewer listing
  // the stops as its direct children.
  QAccessibleInterface* parent() const override {
    return Viewer() ? QAccessible::queryAccessibleInterface(Viewer()) : QAccessibleWidget::parent();
  }
  QRect rect() const override {
    const TDocViewer* viewer = Viewer();
    int first = 0, end = 0;
    if (!viewer || !LinkRange(*viewer, Run(), first, end)) return {};
    return SurfaceToScreen(*viewer, PlaceOnSurface(*viewer, first, end));
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.linked = true;
    const TDocViewer* viewer = Viewer();
    const QRect shown = rect();
    // Visibility is judged by the link's text against the visible panel, not by the stop widget,
    // so a link scrolled out of view is reported as offscreen.
    s.invisible = s.offscreen =
        !viewer || !viewer->isVisible() || shown.isEmpty() ||
        !QRect(viewer->PaintPanel()->mapToGlobal(QPoint()), viewer->PaintPanel()->size()).intersects(shown);
    const TFontObj* run = Run();
    s.traversed = run && run->Visited();
    return s;
  }
  // Pressed, it follows the link as Enter on it does.
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action != pressAction() || !Stop()->Control()) return;
    int key = 13;
    Stop()->Control()->TabKeyDown(key);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// The viewer: a document with the page's text; its parts are the links.
class TDocViewerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TDocViewerAccessible(TDocViewer* viewer) : QAccessibleWidget(viewer, QAccessible::Document) {}
  TDocViewer* Viewer() const { return static_cast<TDocViewer*>(widget()); }

  // The page's text, read again after a new page.
  const TReadableText& Page() const {
    const int page = PageNumber(*Viewer());
    if (!FRead || FReadPage != page) {
      FPage = ReadableText(*Viewer());
      FRead = true;
      FReadPage = page;
    }
    return FPage;
  }
  void NewPage() {
    // This has to be a copy taken before the reread, because Page() below overwrites FPage. If
    // nobody had read the old page, the old text is empty and the whole new text is told as
    // inserted.
    const QString oldText = FRead ? FPage.Text : QString();
    FRead = false;
    // A page of another title renames the document.
    const QString name = text(QAccessible::Name);
    if (name != FToldName) {
      FToldName = name;
      QAccessibleEvent named(widget(), QAccessible::NameChanged);
      QAccessible::updateAccessibility(&named);
    }
    const QString& newText = Page().Text;
    if (newText != oldText) {
      QAccessibleTextUpdateEvent changed(widget(), 0, oldText, newText);
      QAccessible::updateAccessibility(&changed);
    }
  }

  QString text(QAccessible::Text t) const override {
    // Named by its owner, else by the page's title.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
      return QString::fromStdU16String(Viewer()->DocumentTitle());
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.selectableText = true;
    s.multiLine = true;
    return s;
  }
  int childCount() const override { return static_cast<int>(Viewer()->LinkStops().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto& stops = Viewer()->LinkStops();
    return index >= 0 && index < static_cast<int>(stops.size()) ? QAccessible::queryAccessibleInterface(stops[index])
                                                                : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto& stops = Viewer()->LinkStops();
    // Compares the widgets behind the interfaces, so the index agrees with the order child() uses.
    for (size_t i = 0; i < stops.size(); ++i)
      if (child && child->object() == stops[i]) return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Works in screen coordinates, as the links' rect() does.
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* link = child(i); link && link->rect().contains(x, y)) return link;
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* link = child(i); link && link->state().focused) return link;
    return nullptr;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    const ThtDocument& d = Viewer()->Document();
    // The viewer has one selection, with index 0, and it is empty when its begin is not below its
    // end. The end goes through EndOffsetOf so that a line break after the last selected character
    // is not counted in.
    if (selectionIndex != 0 || d.SelB >= d.SelE) return;
    *startOffset = Page().OffsetOf(d.SelB);
    *endOffset = Page().EndOffsetOf(d.SelE);
  }
  int selectionCount() const override {
    const ThtDocument& d = Viewer()->Document();
    // A selection covering only characters left out of the text counts as none. With positions 0,
    // 1, -1, 3, selecting from 2 to 3 gives start offset 3 and end offset 2.
    return d.SelB < d.SelE && Page().OffsetOf(d.SelB) < Page().EndOffsetOf(d.SelE) ? 1 : 0;
  }
  // With a single selection to hold, adding one replaces it.
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex == 0) Viewer()->SetSelLength(0);
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex != 0 || Viewer()->NoSelect()) return;
    // The offsets may come in either order; they are sorted first so that the length b - a is not
    // negative.
    const int a = PositionOf(std::min(startOffset, endOffset)), b = PositionOf(std::max(startOffset, endOffset));
    Viewer()->SetSelStart(a);
    Viewer()->SetSelLength(b - a);
  }
  int cursorPosition() const override { return Page().OffsetOf(Viewer()->CaretPos()); }
  void setCursorPosition(int position) override { Viewer()->SetSelStart(PositionOf(position)); }
  QString text(int startOffset, int endOffset) const override {
    const QString& all = Page().Text;
    // A negative or too large end means the end of the text. It is settled before the start, which
    // is then clamped against it.
    if (endOffset < 0 || endOffset > all.size()) endOffset = static_cast<int>(all.size());
    startOffset = std::clamp(startOffset, 0, endOffset);
    return all.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Page().Text.size()); }
  QRect characterRect(int offset) const override {
    const int position = PositionOf(offset);
    if (position < 0) return {};
    return SurfaceToScreen(*Viewer(), PlaceOnSurface(*Viewer(), position, position + 1));
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint at = Viewer()->PaintPanel()->mapFromGlobal(point);
    const int position = Viewer()->XYToDisplayPos(at.x(), at.y());
    return position < 0 ? -1 : Page().OffsetOf(position);
  }
  void scrollToSubstring(int startIndex, int) override {
    int x = 0, y = 0;
    // Only the start of the range is brought into view; the end index is ignored.
    if (Viewer()->DisplayPosToXy(PositionOf(startIndex), x, y)) Viewer()->ScrollIntoView(y, 0);
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  // The display position of a text offset: its character's, or the next character's for a line break.
  int PositionOf(int offset) const {
    const std::vector<int>& positions = Page().Positions;
    if (positions.empty()) return 0;
    offset = std::clamp(offset, 0, static_cast<int>(positions.size()));
    for (size_t i = static_cast<size_t>(offset); i < positions.size(); ++i)
      if (positions[i] >= 0) return positions[i];
    // Nothing shown follows the offset, so the place just after the last shown character is used.
    // With positions 0, 1, 2, offset 3 gives 2 + 1 = 3, which lets a selection reach the end of
    // the text.
    for (size_t i = static_cast<size_t>(offset); i-- > 0;)
      if (positions[i] >= 0) return positions[i] + 1;
    return 0;
  }

  mutable TReadableText FPage;
  mutable bool FRead = false;
  mutable int FReadPage = 0;
  QString FToldName;
};

// Qt asks with class names, going up from the object's own class to its bases. Returning null
// leaves the object to other factories or to Qt's default.
QAccessibleInterface* DocViewerAccessibleFactory(const QString& key, QObject* object) {
  if (key == QLatin1String(TDocViewer::staticMetaObject.className()))
    if (auto* viewer = qobject_cast<TDocViewer*>(object)) return new TDocViewerAccessible(viewer);
  // A link's stop is a plain widget to Qt.
  if (key == QLatin1String("QWidget"))
    if (auto* stop = dynamic_cast<TLinkStop*>(object)) return new TLinkStopAccessible(stop);
  return nullptr;
}

}  // namespace

// Finds the first character at or after the position, so one that was left out maps to the next
// shown. With positions 0, 1, -1, 3, position 2 gives offset 3; past the last character it gives
// the text's length.
int TReadableText::OffsetOf(int position) const {
  // The characters' positions rise along the text; the line breaks (-1) between them have none.
  for (size_t i = 0; i < Positions.size(); ++i)
    if (Positions[i] >= position) return static_cast<int>(i);
  return static_cast<int>(Positions.size());
}

// Gives the offset just after the last character before the position, skipping breaks. With
// positions 0, 1, -1, 3, position 3 gives 2, where OffsetOf gives 3.
int TReadableText::EndOffsetOf(int position) const {
  int end = 0;
  for (size_t i = 0; i < Positions.size() && Positions[i] < position; ++i)
    if (Positions[i] >= 0) end = static_cast<int>(i) + 1;
  return end;
}

// Text and Positions grow together, one entry per character, with -1 for added separators and
// forced breaks. The offset lookups depend on this and on the positions rising.
TReadableText ReadableText(const TDocViewer& viewer) {
  TReadableText out;
  const ThtDocument& d = viewer.Document();
  const int end = PageEnd(d);
  // Section by section: each character of a text section as it shows (a forced break a line break; the marks of
  // pictures and form controls, and the closing blank of a paragraph, left out). A section starts a line of its
  // own, unless it starts where the one before it started (the cells of a table's row, even where one of them
  // wraps): then a blank parts them.
  int lastY = INT_MIN;
  for (int p = 0; p < end;) {
    char16_t ch = 0;
    const TSectionBase* obj = nullptr;
    if (!d.GetChAtPos(p, ch, obj) || !obj || !obj->IsTextSection()) {
      ++p;
      continue;
    }
    const auto* section = static_cast<const TSection*>(obj);
    int x = 0, y = INT_MIN;
    // INT_MIN marks a section without a place; it never matches the line before, so such a section
    // is parted by a line break.
    if (!viewer.DisplayPosToXy(p, x, y)) y = INT_MIN;
    // Text that already ends in a forced break gets no second separator.
    if (!out.Text.isEmpty() && out.Text.back() != kLineBreak) {
      out.Text += y != INT_MIN && y == lastY ? kCellBreak : kLineBreak;
      out.Positions.push_back(-1);
    }
    lastY = y;
    int last = section->Len;
    // The closing blank is kept under wsPreWrap, where blanks count as content.
    if (last > 0 && section->BuffS[static_cast<size_t>(last - 1)] == u' ' && section->WhiteSpaceStyle != wsPreWrap)
      --last;
    // For a section at 10 with Len 6 holding "Hello ", last drops to 5, positions 10 to 14 are
    // stored, and p moves on to 16.
    for (int i = p - section->StartCurs; i < last && i < static_cast<int>(section->BuffS.size()); ++i) {
      const char16_t c = section->BuffS[static_cast<size_t>(i)];
      if (c == FormControlMark || c == ObjectMark) continue;
      out.Text += c == BreakMark ? kLineBreak : QChar(c);
      out.Positions.push_back(c == BreakMark ? -1 : section->StartCurs + i);
    }
    // Moves on by at least one position even for an empty section, so the loop ends.
    p = std::max(p + 1, section->StartCurs + section->Len);
  }
  return out;
}

void InstallDocViewerAccessibility() {
  QAccessible::installFactory(DocViewerAccessibleFactory);
}

void TellReadersOfNewPage(TDocViewer* viewer) {
  if (!viewer) return;
  // Counted before the check for an active reader, so that a text cached earlier is known to be
  // stale when a reader asks later.
  viewer->setProperty(kPageNumber, PageNumber(*viewer) + 1);
  if (!QAccessible::isActive()) return;
  if (auto* a = dynamic_cast<TDocViewerAccessible*>(QAccessible::queryAccessibleInterface(viewer))) a->NewPage();
}

}  // namespace tidewell::htmlview
