#pragma once

// The general entities an SVG document declares in its own DTD (drawing programs write their namespaces as
// `<!ENTITY ns_svg "http://www.w3.org/2000/svg">` and use them as `xmlns="&ns_svg;"`), put in place of their
// references before the XML is parsed: the tree then holds plain values, which draw and are saved as they are.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

struct TSvgEntityText {
  std::string Text;  // the document with the references of its declared entities replaced

  // The offset in the document that an offset in Text comes from: that of the reference for a place inside a
  // replacement, so that an error is reported where the reader finds it.
  size_t SourceOffset(size_t AOffset) const;

  struct TReplaced {
    size_t TextFrom, TextTo, SourceFrom, SourceTo;
  };
  std::vector<TReplaced> Replaced;  // every reference of the document replaced, in order
};

// False (AResult untouched) when the document declares no entity of its own text, or its DTD cannot be read
// (the parser then reports it as it is). The declarations a parameter entity of the DTD holds count where it is
// referred to; one kept in another file is never fetched, and the declarations after it still count. Character
// references in an entity's value are its characters. References inside comments, CDATA sections and
// processing instructions stay as they are, as do the document's own character references, the five predefined
// entities, undeclared names and entities kept in other files. Only the first declaration of a name counts.
// Raises EVgException for an entity (or parameter entity) that refers to itself, lies more than a set number of
// entities deep or grows beyond kMaxEntityText bytes, for a parameter entity referred to where it is not declared,
// and for a character reference to no character in an entity's value.
bool SvgReplaceDeclaredEntities(std::string_view ADocument, TSvgEntityText& AResult);

// Where the first character reference to no character (such as "&#0;" or a surrogate) stands in a document's
// text outside comments, CDATA sections, processing instructions and the names of an external identifier (a
// DTD's, an entity's or a notation's public name and file name), with AEnd just past it; npos when there is none.
// Those are markup only in text and in the DTD outside its quoted literals: "<?" or "<!--" inside an attribute's
// value or a literal of the DTD is part of it, and the references after it are still looked at.
size_t SvgReferenceToNoCharacter(std::string_view AText, size_t& AEnd);

// Entities together may give at most this much text (also counted where they give none).
constexpr size_t kMaxEntityText = 16u << 20;

}  // namespace tidewell
