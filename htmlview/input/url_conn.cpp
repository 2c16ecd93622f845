#include "htmlview/input/url_conn.h"

#include <atomic>
#include <fstream>
#include <stdexcept>

#include "platform/resources.h"
#include "platform/utf8.h"

namespace tidewell::htmlview {

namespace {

std::u16string LowerConnText(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
  }
  return r;
}

std::atomic<int> gNextSessionId{0};

}  // namespace

ThtDocType DocTypeFromExtension(std::u16string_view ext) {
  std::u16string item(1, u',');
  item += LowerConnText(ext);
  item += u',';
  if (std::u16string_view(u",htm,html,css,php,asp,shtml,").find(item) != std::u16string_view::npos) return HTMLType;
  if (std::u16string_view(u",xht,xhtml,").find(item) != std::u16string_view::npos) return XHtmlType;
  if (std::u16string_view(u",gif,tiff,tif,jpg,jpeg,png,bmp,rle,dib,jpe,jfif,emf,wmf,").find(item) !=
      std::u16string_view::npos) {
    return ImgType;
  }
  if (std::u16string_view(u",txt,ini,sql,").find(item) != std::u16string_view::npos) return TextType;
  return OtherType;
}

ThtUrlDoc::TStream& ThtUrlDoc::Stream() {
  if (!FStream) FStream = std::make_unique<TStream>();
  return *FStream;
}

void ThtUrlDoc::SaveToFile(const std::string& fileName) const {
  if (FStatus != ucsLoaded || !FStream) return;
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot create file \"" + fileName + "\"");
  out.write(reinterpret_cast<const char*>(FStream->data()), static_cast<std::streamsize>(FStream->size()));
  if (!out) throw std::runtime_error("Cannot write file \"" + fileName + "\"");
}

ThtConnection::ThtConnection() : FSessionId(gNextSessionId++) {}

std::unique_ptr<ThtUrlDoc> ThtConnection::CreateUrlDoc(bool postIt, std::u16string url, std::u16string query,
                                                       std::u16string queryEncType, std::u16string referer) {
  auto doc = std::make_unique<ThtUrlDoc>();
  doc->FPostIt = postIt;
  doc->SetUrl(std::move(url));
  doc->FQuery = std::move(query);
  doc->FQueryEncType = std::move(queryEncType);
  doc->FReferer = std::move(referer);
  return doc;
}

void ThtConnection::LoadDoc(ThtUrlDoc& doc) {
  FDoc = &doc;
  try {
    FetchDoc(doc);
  } catch (...) {
    FDoc = nullptr;
    throw;
  }
  FDoc = nullptr;
}

void ThtResourceConnection::FetchDoc(ThtUrlDoc& doc) {
  std::u16string s = doc.Url();
  std::u16string query;
  SplitQuery(s, query);
  if (const size_t k = LowerConnText(s).find(u"res://"); k != std::u16string::npos) {
    s.erase(k, 6);
    if (k < s.size() && s[k] == '/') s.erase(k, 1);
  }
  doc.SetDocType(DocTypeFromExtension(LowerConnText(UrlExtension(s))));
  doc.SetStream(nullptr);
  if (auto bytes = CreateResourceStream(s, doc.DocType())) {
    doc.SetStream(std::make_unique<ThtUrlDoc::TStream>(bytes->begin(), bytes->end()));
  }
}

std::optional<std::span<const uint8_t>> ThtResourceConnection::CreateResourceStream(std::u16string_view resourceName,
                                                                                    ThtDocType docType) {
  std::string type;
  switch (docType) {
    case TextType:
      type = "TEXT";
      break;
    case ImgType: {
      for (char16_t c : UrlExtension(resourceName)) {
        type.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : (c < 0x80 ? c : '?')));
      }
      break;
    }
    case HTMLType:
    case XHtmlType:
      type = "HTML";
      break;
    default:
      break;
  }
  if (type.empty()) return std::nullopt;  // an empty type never matches
  if (auto found = FindResource(Utf16ToUtf8(resourceName), type)) return found;
  const std::u16string ext = LowerConnText(UrlExtension(resourceName));
  if (ext.empty()) return std::nullopt;
  const size_t p = LowerConnText(resourceName).find(u"." + ext);
  if (p == std::u16string::npos) return std::nullopt;
  return FindResource(Utf16ToUtf8(resourceName.substr(0, p)), type);
}

}  // namespace tidewell::htmlview
