// Pictures against headless Chromium, pixel by pixel: background pictures of blocks, table cells, rows and
// tables in every repeat mode and at several positions, list-item pictures, and inline pictures in running
// text (standing on the line's baseline with the text around them). Each page is drawn by both engines in the
// box font (every glyph a filled 1 em square) into a frame of the same size; the pictures are made here and
// given to both as "data:" addresses, the pages written compact and formatted. A page matches when almost no
// pixel differs by more than a little in any channel (the browser smooths some glyph edges).
//
// Known divergence, kept out of the pages: a row's picture is laid out from each cell's own corner here and
// from the row's corner in the browser; the rows' pictures are therefore one colour, or tiles that fit the
// cells exactly.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "htmlview/ui/tests/box_font.h"
#include "htmlview/ui/tests/chromium_boxes.h"
#include "htmlview/ui/tests/painted_document.h"
#include "testsupport/build_paths.h"

namespace tidewell::htmlview {
namespace chromium_pictures_test {
namespace {

constexpr int kWidth = 200, kHeight = 120;

// A 10 x 10 tile of four colours, so that an offset by any pixel count shows.
std::string Tile() {
  static const std::string uri = [] {
    QImage p(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        p.setPixel(
            x, y,
            y < 4 ? (x < 6 ? qRgb(220, 30, 30) : qRgb(30, 30, 220)) : (x < 3 ? qRgb(30, 160, 30) : qRgb(240, 200, 0)));
    return PngDataUri(p);
  }();
  return uri;
}

// A 7 x 5 tile (sizes that do not divide the boxes) of two colours.
std::string OddTile() {
  static const std::string uri = [] {
    QImage p(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) p.setPixel(x, y, (x + y) % 3 == 0 ? qRgb(120, 0, 120) : qRgb(0, 200, 200));
    return PngDataUri(p);
  }();
  return uri;
}

// A picture with an alpha channel, n x n: the left half fully transparent (its hidden colour red), the right
// half opaque blue.
std::string HalfClearPicture(int n) {
  QImage p(n, n, QImage::Format_ARGB32);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) p.setPixel(x, y, x < n / 2 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 255));
  return PngDataUri(p);
}

struct Case {
  std::string name;
  std::string style;
  std::string body;
};

std::vector<Case> Cases() {
  const std::string t = Tile(), o = OddTile(), solid = SolidPngDataUri(4, 4, qRgb(90, 90, 255));
  const std::string box = "<div style='width:60px;height:40px'></div>";
  // Boxes as wide as their longest line, text in their colour.
  const std::string green = "pre,div{float:left;color:#0c0;background:#0c0;margin:0;font:20px TwBox}";
  // A word of running text that is a small picture; such words part at the spaces between them.
  const std::string pictureWord = "<img src='" + SolidPngDataUri(20, 10, qRgb(200, 0, 0)) + "'>";
  std::string pictureWords;
  for (int i = 0; i < 9; ++i) pictureWords += " " + pictureWord;
  return {
      // Blocks.
      {"block-repeat", "", "<div style='width:150px;height:70px;background:url(" + t + ")'></div>"},
      {"block-odd", "", "<div style='margin:5px;width:151px;height:73px;background:url(" + o + ")'></div>"},
      {"block-no-repeat", "", "<div style='height:80px;background:#ccc url(" + t + ") no-repeat center'></div>"},
      {"block-no-repeat-corner", "",
       "<div style='height:80px;background:#ccc url(" + t + ") no-repeat right bottom'></div>"},
      {"block-repeat-x", "", "<div style='height:70px;background:url(" + o + ") repeat-x 0 100%'></div>"},
      {"block-repeat-y", "", "<div style='height:70px;background:url(" + o + ") repeat-y 13px 3px'></div>"},
      {"block-padding", "",
       "<div style='width:100px;height:30px;padding:10px 7px;border:5px solid #000;background:url(" + o +
           ")'>"
           "</div>"},
      {"block-nested", "",
       "<div style='padding:8px;background:url(" + t +
           ")'><div style='height:40px;margin:0 20px;"
           "background:url(" +
           o + ") 3px 2px'></div><p style='margin:0;height:20px'></p></div>"},
      {"block-same-twice", "",
       "<div style='height:30px;background:url(" + t +
           ")'></div><div style='height:30px;margin-left:33px;"
           "background:url(" +
           t + ")'></div>"},
      // Pictures with an alpha channel: the block's colour shows through their transparent half, as a
      // background repeated or laid once, and as an inline picture.
      {"alpha-background-repeat", "",
       "<div style='width:150px;height:70px;background:#0c0 url(" + HalfClearPicture(10) + ")'></div>"},
      {"alpha-background-no-repeat", "",
       "<div style='width:150px;height:70px;background:#0c0 url(" + HalfClearPicture(40) +
           ") no-repeat 7px 9px'></div>"},
      {"alpha-inline", "",
       "<div style='background:#0c0;height:40px'><img src='" + HalfClearPicture(10) + "' width=40 height=40></div>"},
      // Table cells, rows and tables.
      {"cell-style", "td{padding:0}",
       "<table cellspacing=0><tr><td style='background:url(" + t + ")'>" + box + "</td><td style='background:url(" + o +
           ") no-repeat 50% 50%'>" + box + "</td></tr></table>"},
      {"cell-attribute", "td{padding:0}",
       "<table cellspacing=3><tr><td background='" + o + "'>" + box + "</td><td>" + box + "</td></tr><tr><td>" + box +
           "</td><td background='" + t + "'>" + box + "</td></tr></table>"},
      {"row-solid", "td{padding:0}",
       "<table cellspacing=0><tr style='background:url(" + solid + ")'><td>" + box + "</td><td>" + box +
           "</td></tr><tr><td>" + box + "</td><td>" + box + "</td></tr></table>"},
      {"row-tile", "td{padding:0}",
       "<table cellspacing=0><tr background='" + t + "'><td>" + box + "</td><td>" + box + "</td></tr></table>"},
      {"row-under-cell", "td{padding:0}",
       "<table cellspacing=0><tr style='background:url(" + solid + ")'><td style='background:url(" + t + ")'>" + box +
           "</td><td>" + box + "</td></tr></table>"},
      {"table-attribute", "td{padding:0}",
       "<table cellspacing=6 background='" + o + "'><tr><td>" + box + "</td><td style='background:#fff'>" + box +
           "</td></tr></table>"},
      {"table-style", "td{padding:0}",
       "<table cellspacing=4 style='background:#ddd url(" + t + ") no-repeat 5px 5px'><tr><td>" + box + "</td><td>" +
           box + "</td></tr></table>"},
      // "/*" never closed in a style attribute or inside a quoted value: the rest of the page is still shown.
      {"comment-opener-in-attribute", "", "<div>HH</div><div style='margin-left:4px/*'>HH</div><div>HHH</div>"},
      {"comment-opener-in-string", "b{font-family:\"a/*b\"} p{margin:0 0 0 6px}", "<div>HH</div><p>HHH</p>"},
      {"comment-never-closed-in-sheet", "p{margin:0 0 0 6px} /* never closed", "<p>HH</p><div>HHH</div>"},
      // List-item pictures.
      {"list-image", "ul{margin:0;padding-left:40px;list-style-image:url(" + t + ")}",
       "<ul><li>HH</li><li>H<ul><li>HHH</li></ul></li></ul>"},
      // An item holding only a floating picture still shows its marker.
      {"list-image-float-only",
       "ul{margin:0;padding:20px 0 0 40px;list-style-image:url(" + SolidPngDataUri(8, 16, qRgb(0, 0, 200)) + ")}",
       "<ul><li><img style='float:left' src='" + SolidPngDataUri(30, 50, qRgb(0, 150, 0)) +
           "'></li></ul><div style='clear:left'>HH</div>"},
      // A floating picture first in an item and its text in a block after it: the marker stands beside the text.
      {"list-image-float-then-block",
       "ul{margin:0;padding:20px 0 0 40px;list-style-image:url(" + SolidPngDataUri(8, 16, qRgb(0, 0, 200)) + ")}",
       "<ul><li><img style='float:left' src='" + SolidPngDataUri(30, 50, qRgb(0, 150, 0)) +
           "'><div style='padding-top:30px'>HH</div></li></ul>"},
      // An item whose first content is a list: its marker stands beside the first line of the inner item's text,
      // level with the inner marker, with or without a floating picture first. (The inner marker is kept clear
      // of the picture: a floating picture is painted here after the rest of the page, over the marker, and
      // under it in the browser.)
      {"list-image-nested-first",
       "ul{margin:0;padding:20px 0 0 40px;list-style-image:url(" + SolidPngDataUri(8, 16, qRgb(0, 0, 200)) + ")}",
       "<ul><li><ul><li>HH</li></ul></li></ul>"},
      {"list-image-float-then-nested",
       "ul{margin:0;padding:20px 0 0 40px;list-style-image:url(" + SolidPngDataUri(8, 16, qRgb(0, 0, 200)) +
           ")} ul ul{padding-left:60px}",
       "<ul><li><img style='float:left' src='" + SolidPngDataUri(30, 50, qRgb(0, 150, 0)) +
           "'><ul><li>HH</li></ul></li></ul>"},
      // A line of a floating picture and a line break is a line of the font's height, and an item's marker
      // stands on it.
      {"float-then-break", "",
       "<div><img style='float:left' src='" + SolidPngDataUri(30, 50, qRgb(0, 150, 0)) + "'><br>HH</div>"},
      {"list-image-float-then-break",
       "ul{margin:0;padding:20px 0 0 40px;list-style-image:url(" + SolidPngDataUri(8, 16, qRgb(0, 0, 200)) + ")}",
       "<ul><li><img style='float:left' src='" + SolidPngDataUri(30, 50, qRgb(0, 150, 0)) + "'><br>HH</li></ul>"},
      // An item whose nested list holds only a floating or a positioned item: the outer marker stands beside
      // the text after it, not on a line of the nested item.
      {"list-image-float-nested",
       "ul{margin:0;padding:0 0 0 40px;list-style-image:url(" + SolidPngDataUri(8, 16, qRgb(0, 0, 200)) + ")}",
       "<ul><li><ul style='padding:0'><li style='float:left;list-style:none'>HH</li></ul><div "
       "style='clear:left;padding-top:30px'>HH</div></li></ul>"},
      {"list-image-absolute-nested",
       "ul{margin:0;padding:0 0 0 40px;list-style-image:url(" + SolidPngDataUri(8, 16, qRgb(0, 0, 200)) + ")}",
       "<ul><li><ul style='padding:0'><li style='position:absolute;left:120px;top:0;list-style:none'>HH</li></ul>"
       "<div style='padding-top:30px'>HH</div></li></ul>"},
      // Floats and lines of small pictures (white text, so that only the pictures show). A float that finds no
      // room beside an earlier one goes below it, and the lines beside it keep clear of it where it is drawn.
      {"float-below-float-pictures", "div{color:#fff}",
       "<div style='width:200px'><img style='float:left' src='" + SolidPngDataUri(150, 50, qRgb(0, 150, 0)) +
           "'><img style='float:left' src='" + SolidPngDataUri(150, 40, qRgb(0, 0, 200)) + "'>" + pictureWords +
           "</div>"},
      // A float met between the pictures of a line beside an earlier float, with no room there: it goes below
      // that line (of pictures only, the space after them left for the next line).
      {"float-after-pictures-goes-below-line", "div{color:#fff}",
       "<div style='width:200px'><img style='float:left' src='" + SolidPngDataUri(150, 50, qRgb(0, 150, 0)) + "'>" +
           pictureWord + " " + pictureWord + " " + pictureWord + "<img style='float:left' src='" +
           SolidPngDataUri(150, 40, qRgb(0, 0, 200)) + "'>" + pictureWord + pictureWords + "</div>"},
      // A float met in the middle of an indented first line: the line, still indented, fits what is left.
      {"indent-float-mid-line", "div{color:#fff}",
       "<div style='width:200px;text-indent:40px'>" + pictureWord + " " + pictureWord +
           " <img style='float:left' src='" + SolidPngDataUri(40, 30, qRgb(0, 150, 0)) + "'>" + pictureWords +
           "</div>"},
      // A float met after text on a line, with no room left beside that text: the text keeps its line and the
      // float goes below it (a float after it too, on either side), with the next lines beside the float; what
      // comes after the float and still fits stays on the first line. The space that ends the text before the
      // float takes no room from it. (The browser draws a space of the box font as a box: the lines here end at
      // their spaces; and it splits a tall line's surplus above and below the text: white text there.)
      {"float-after-text-no-room", "",
       "<div style='width:200px'>HHHHHHHH <img style='float:left' src='" + SolidPngDataUri(100, 30, qRgb(0, 150, 0)) +
           "'>HHHH HHHH HHHH</div>"},
      {"float-right-after-text-tall-line", "div{line-height:30px;color:#fff}",
       "<div style='width:200px'>HHHHHHHH <img style='float:right' src='" + SolidPngDataUri(100, 30, qRgb(0, 150, 0)) +
           "'>HHHH HHHH HHHH</div>"},
      {"two-floats-after-full-line", "",
       "<div style='width:200px'>HHHHHHHHH <img style='float:left' src='" + SolidPngDataUri(100, 30, qRgb(0, 150, 0)) +
           "'><img style='float:right' src='" + SolidPngDataUri(60, 20, qRgb(0, 0, 200)) + "'>HH HHHH HHHHHHHHH</div>"},
      {"float-after-text-rest-fits", "",
       "<div style='width:200px'>HHHHHHH<img style='float:left' src='" + SolidPngDataUri(100, 30, qRgb(0, 150, 0)) +
           "'>" + pictureWord + " HHHH HHHH</div>"},
      {"float-after-text-space-counts", "",
       "<div style='width:200px'>HHHHH <img style='float:left' src='" + SolidPngDataUri(90, 30, qRgb(0, 150, 0)) +
           "'>HHHH HHHH</div>"},
      // A float that ends a line takes no room on it, nor does the space before it: a right-aligned or centred
      // line ends at its last word, and a justified line spreads only the spaces between its words.
      {"float-ends-right-aligned-line", "",
       "<div style='width:200px;text-align:right'>HHHH <img style='float:left' src='" +
           SolidPngDataUri(40, 30, qRgb(0, 150, 0)) + "'>HHHHHHHHH</div>"},
      {"float-ends-centred-line", "",
       "<div style='width:200px;text-align:center'>HH <img style='float:right' src='" +
           SolidPngDataUri(40, 30, qRgb(0, 150, 0)) + "'>HHHHHHHHHH</div>"},
      {"float-ends-justified-line", "div{color:#fff} .k{color:#000}",
       "<div style='width:200px;text-align:justify'><span class=k>HH</span> <span class=k>HHH</span> <span "
       "class=k>HH</span> <img style='float:right' src='" +
           SolidPngDataUri(100, 30, qRgb(0, 150, 0)) + "'><span class=k>HHHH</span> HHHH HH HH HH</div>"},
      // Text that does not wrap places its floats as wrapping text does.
      {"float-in-nowrap-right", "div{color:#fff} .k{color:#000}",
       "<div style='white-space:nowrap;width:200px'><span class=k>HH</span> <img style='float:right' src='" +
           SolidPngDataUri(40, 30, qRgb(0, 150, 0)) + "'><span class=k>HH</span></div>"},
      {"float-in-nowrap-left", "div{color:#fff} .k{color:#000}",
       "<div style='white-space:nowrap;width:200px'><span class=k>HH</span> <img style='float:left' src='" +
           SolidPngDataUri(40, 30, qRgb(0, 150, 0)) + "'>HH</div>"},
      {"float-in-pre", "pre{margin:0;font:20px TwBox;color:#fff} .k{color:#000}",
       "<pre><span class=k>HH</span> <img style='float:right' src='" + SolidPngDataUri(40, 30, qRgb(0, 150, 0)) +
           "'>HH</pre>"},
      {"float-in-item-after-text", "ul{margin:0;padding-left:40px}",
       "<ul><li style='width:160px'>HHHHHH <img style='float:right' src='" + SolidPngDataUri(60, 20, qRgb(0, 0, 200)) +
           "'>HHHH HH</li></ul>"},
      // Pre-line text: every line end of the source ends a line, blank lines included (at the end too; a
      // carriage return alone too), and so does a line feed written as a character reference; text inside it whose own
      // white space
      // is normal folds its line ends into spaces, and pre-line text inside normal text keeps them. (Boxes as
      // wide as their longest line, the text in their colour where a space stays inside a line.)
      {"pre-line-blank-line", "", "<div style='white-space:pre-line'>HH\n\nHHH\n \n\nH</div>"},
      {"pre-line-blank-lines-at-end", "", "<div style='white-space:pre-line;background:#0c0'>HH\n\n\n</div>HHH"},
      {"pre-line-carriage-returns", "", "<div style='white-space:pre-line'>HH\r\rH</div>"},
      {"pre-line-reference", "", "<div style='white-space:pre-line'>HH&#10;H&#10;&#10;HHH</div>"},
      {"pre-line-normal-inside", "div{float:left;color:#0c0;background:#0c0}",
       "<div style='white-space:pre-line'>HH <span style='white-space:normal'>H\nH</span>\nHHH</div>"},
      {"pre-line-inside-normal", "div{float:left;color:#0c0;background:#0c0}",
       "<div>HH <span style='white-space:pre-line'>H\nH</span>\nHHH</div>"},
      // Line ends in pre-line text end lines; the cell is as wide as its longest line.
      {"pre-line-cell", "",
       "<table cellspacing=0><tr><td style='padding:0;background:#0c0;white-space:pre-line'>HH\nHHHH\nH</td></tr>"
       "</table>"},
      // Pre-wrap text keeps its spaces and its line ends, blank lines included.
      {"pre-wrap-spaces-and-line-ends", "div{float:left;color:#0c0;background:#0c0}",
       "<div style='white-space:pre-wrap'>HH   H\n\nH</div>"},
      // Preformatted text in pre-wrap or pre-line keeps every line end, one inside a run of white space too;
      // pre-wrap keeps the spaces, pre-line folds them. (Black marks show where each line's text stands.)
      {"pre-wrap-preformatted", green + " .k{color:#000}",
       "<pre style='white-space:pre-wrap'>HH   <span class=k>H</span>\n  <span class=k>H</span>\nH</pre>"},
      {"pre-line-preformatted", green + " .k{color:#000}",
       "<pre style='white-space:pre-line'>HH   <span class=k>H</span>  \n  <span class=k>H</span>\nH</pre>"},
      // Pre-wrap text keeps its indentation: the spaces at the start of the text and after each line end.
      {"pre-wrap-indented-lines", green + " .k{color:#000}",
       "<div style='white-space:pre-wrap'>  <span class=k>H</span>\n  <span class=k>H</span>\n    "
       "<span class=k>H</span>H</div>"},
      // Inline pictures in running text.
      {"inline-baseline", "",
       "<div>HH<img src='" + SolidPngDataUri(12, 30, qRgb(200, 0, 0)) + "'>HH<img src='" +
           SolidPngDataUri(9, 9, qRgb(0, 150, 0)) + "'>HHH</div>"},
      // A width or height of 0, by attribute or style: the picture shows nothing and takes no room; nor does a
      // picture of no size that failed to load.
      {"inline-zero-size", "",
       "<div>HH<img width=0 height=0 src='" + SolidPngDataUri(12, 30, qRgb(200, 0, 0)) + "'>HH<img width=0 src='" +
           SolidPngDataUri(9, 9, qRgb(0, 150, 0)) + "'>H<img height=0 src='" + SolidPngDataUri(9, 9, qRgb(0, 150, 0)) +
           "'>H<img style='width:0;height:0' width=30 height=30 src='" + SolidPngDataUri(10, 20, qRgb(0, 0, 200)) +
           "'>H<img width=0 height=0 src='missing.png'>HH</div><div>H<img style='height:0' src='" +
           SolidPngDataUri(10, 20, qRgb(0, 0, 200)) + "'>H<img width=0 height=25 src='" +
           SolidPngDataUri(10, 20, qRgb(0, 0, 200)) + "'>H</div>"},
      // Sized by the style, which wins over the attributes; a width alone keeps the proportions.
      {"inline-style-size", "",
       "<div>HH<img src='" + SolidPngDataUri(12, 30, qRgb(200, 0, 0)) +
           "' style='width:24px;height:15px'>HH<img src='" + SolidPngDataUri(9, 9, qRgb(0, 150, 0)) +
           "' width=40 style='width:18px'>HHH<img src='" + SolidPngDataUri(10, 20, qRgb(0, 0, 200)) +
           "' style='width:10%'></div>"},
      // A width or height that is no number (nor starts with a digit) is no size, and a negative one in the
      // style, or one the style cannot read, is dropped: the picture keeps its own size, or the valid side's.
      {"inline-size-no-number", "",
       "<div>HH<img width='' src='" + SolidPngDataUri(12, 30, qRgb(200, 0, 0)) + "'>H<img width=auto height=abc src='" +
           SolidPngDataUri(9, 9, qRgb(0, 150, 0)) + "'>H<img width src='" + SolidPngDataUri(10, 20, qRgb(0, 0, 200)) +
           "'>H<img width='%' height=x src='" + SolidPngDataUri(8, 8, qRgb(200, 0, 200)) +
           "'></div><div>H<img height=x width=20 src='" + SolidPngDataUri(10, 20, qRgb(0, 0, 200)) +
           "'>H<img width=30 style='width:-10px' src='" + SolidPngDataUri(10, 10, qRgb(200, 0, 0)) +
           "'>H<img style='height:-5px;width:-10%' src='" + SolidPngDataUri(9, 12, qRgb(0, 150, 0)) +
           "'>H</div><div>H<img width='.5' src='" + SolidPngDataUri(12, 6, qRgb(200, 0, 0)) +
           "'>H<img width='-0' src='" + SolidPngDataUri(8, 8, qRgb(0, 150, 0)) + "'>H<img width='+40' src='" +
           SolidPngDataUri(10, 10, qRgb(0, 0, 200)) + "'>H<img width='1e2' height=10 src='" +
           SolidPngDataUri(10, 10, qRgb(200, 0, 200)) + "'>H</div><div>H<img width=20 style='width:foo' src='" +
           SolidPngDataUri(10, 5, qRgb(200, 0, 0)) + "'>H<img width=20 height=12 style='height:12qq' src='" +
           SolidPngDataUri(10, 10, qRgb(0, 150, 0)) + "'>H</div>"},
      // The border attribute: a solid line of that width in the text's colour around the picture, taking its
      // room in the line; the style's border wins over it.
      {"inline-border-attribute", "a{color:#a000a0}",
       "<div>HH<img border=3 src='" + SolidPngDataUri(12, 20, qRgb(200, 0, 0)) +
           "'>HH<a href='#x'><img border=2 src='" + SolidPngDataUri(9, 9, qRgb(0, 150, 0)) +
           "'></a>H<img border=4 style='border:1px solid #00c000' src='" + SolidPngDataUri(10, 10, qRgb(0, 0, 200)) +
           "'></div><div><img border=2 src='" + SolidPngDataUri(30, 15, qRgb(0, 0, 200)) + "'></div>"},
      // Positioned pictures: from the padding box of the positioned block around them, or from the view.
      {"inline-absolute", "",
       "<div style='height:20px'></div><div style='position:relative;margin-left:30px;padding:4px;border:3px solid "
       "#000;height:60px;background:#ddd'><img style='position:absolute;left:10px;top:5px' src='" +
           SolidPngDataUri(12, 12, qRgb(200, 0, 0)) + "'></div>"},
      {"inline-fixed", "",
       "<div style='margin:10px;height:50px;background:#ddd'><img style='position:fixed;left:50px;top:40px' src='" +
           SolidPngDataUri(9, 9, qRgb(0, 150, 0)) + "'></div>"},
      // Anchored by the right and bottom offsets alone: the picture's far edges that far in from the padding
      // box's (or the view's right edge).
      {"inline-absolute-right-bottom", "",
       "<div style='height:20px'></div><div style='position:relative;margin-left:30px;padding:4px;border:3px solid "
       "#000;height:60px;background:#ddd'>HH<img style='position:absolute;right:10px;bottom:5px' src='" +
           SolidPngDataUri(20, 16, qRgb(200, 0, 0)) + "'><img style='position:absolute;left:6px;bottom:0' src='" +
           SolidPngDataUri(14, 10, qRgb(0, 0, 200)) + "'></div>"},
      {"inline-fixed-right", "",
       "<div style='margin:10px;height:50px;background:#ddd'><img style='position:fixed;right:25px;top:30px' src='" +
           SolidPngDataUri(18, 18, qRgb(0, 150, 0)) + "'></div>"},
      // Percentages of the padding box's width and height.
      {"inline-absolute-percent", "",
       "<div style='position:relative;width:150px;height:78px;padding:5px;background:#ddd'><img "
       "style='position:absolute;left:20%;top:25%' src='" +
           SolidPngDataUri(20, 20, qRgb(200, 0, 0)) + "'><img style='position:absolute;right:10%;bottom:50%' src='" +
           SolidPngDataUri(16, 12, qRgb(0, 0, 200)) + "'></div>"},
      // Moved from their place on the line: by a right (bottom) offset alone the other way; a left (top) one
      // wins over a right (bottom) one.
      {"inline-relative-right-bottom", "",
       "<div style='height:20px'></div><div style='margin-left:30px;padding:4px;height:60px;background:#ddd'>HH<img "
       "style='position:relative;right:10px' src='" +
           SolidPngDataUri(20, 16, qRgb(200, 0, 0)) + "'>H<img style='position:relative;bottom:12px' src='" +
           SolidPngDataUri(14, 10, qRgb(0, 0, 200)) +
           "'>H<img style='position:relative;left:6px;right:30px;top:4px;bottom:30px' src='" +
           SolidPngDataUri(12, 12, qRgb(0, 150, 0)) + "'></div>"},
      // Percentages of the content box of the block around them; a percentage of a height that comes from the
      // content moves nothing.
      {"inline-relative-percent", "",
       "<div style='width:150px;height:70px;padding:5px 8px;background:#ddd'><img "
       "style='position:relative;left:20%;top:40%' src='" +
           SolidPngDataUri(20, 20, qRgb(200, 0, 0)) + "'><img style='position:relative;right:10%;bottom:20%' src='" +
           SolidPngDataUri(16, 12, qRgb(0, 0, 200)) +
           "'></div><div style='width:120px;padding:3px;background:#eee'>H<img "
           "style='position:relative;left:25%;top:50%' src='" +
           SolidPngDataUri(14, 14, qRgb(0, 150, 0)) + "'></div>"},
  };
}

std::vector<std::pair<std::string, std::string>> Pages(const std::string& faceRules, bool chromium) {
  std::vector<std::pair<std::string, std::string>> pages;
  for (const Case& c : Cases())
    for (const test::TPageForm form : {test::TPageForm::Compact, test::TPageForm::Formatted}) {
      const std::string name = form == test::TPageForm::Compact ? c.name : test::FormattedName(c.name);
      pages.emplace_back(
          name, chromium ? test::ChromiumPage(faceRules, c.style, c.body, form) : test::OurPage(c.style, c.body, form));
    }
  return pages;
}

class ChromiumPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static tidewell::test::TempDir dir;
    const test::TBoxFont& font = test::BoxFont();
    if (!font.Error.empty()) {
      Error = new std::string(font.Error);
      return;
    }
    InitHtmlView();
    InitHtmlViewUi();
    Shot = new tidewell::test::ChromiumScreenshot(
        tidewell::test::RunChromiumScreenshot(Pages(font.FaceRules(), true), dir.Path().string(), kWidth, kHeight));
  }
  static void TearDownTestSuite() { FinalizeHtmlViewUi(); }
  void SetUp() override {
    if (Error) TW_PEER_MISSING() << *Error;
    if (!Shot->Started) TW_PEER_MISSING() << "headless Chromium did not run: " << Shot->Error;
  }
  static inline std::string* Error = nullptr;
  static inline tidewell::test::ChromiumScreenshot* Shot = nullptr;
};

// One test, so that the browser starts once however the tests are run.
TEST_F(ChromiumPictures, PagesWithPicturesMatchPixelForPixel) {
  const QImage shot = QImage(QString::fromStdString(Shot->PngPath)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  const auto ours = Pages("", false);
  for (size_t i = 0; i < ours.size(); ++i) {
    const std::string& name = ours[i].first;
    SCOPED_TRACE(name);
    const int column = static_cast<int>(i) % Shot->Columns, row = static_cast<int>(i) / Shot->Columns;
    const QImage theirs = shot.copy(column * kWidth, row * kHeight, kWidth, kHeight);
    QImage mine;
    const std::string& page = ours[i].second;
    const std::string dump = test::OurLayout(std::u16string(page.begin(), page.end()), kWidth, &mine, kHeight);
    mine = mine.copy(0, 0, kWidth, kHeight);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const QRgb a = mine.pixel(x, y), b = theirs.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
            std::abs(qBlue(a) - qBlue(b)) > 48)
          ++differing;
      }
    // A few pixels for smoothed glyph edges.
    EXPECT_LE(differing, kWidth * kHeight / 200) << dump;
    if (differing > kWidth * kHeight / 200) {
      const std::string base = (tidewell::test::BinaryDir() / "pictures_").string() + name;
      mine.save(QString::fromStdString(base + "_ours.png"));
      theirs.save(QString::fromStdString(base + "_chromium.png"));
    }
  }
}

}  // namespace
}  // namespace chromium_pictures_test
}  // namespace tidewell::htmlview
