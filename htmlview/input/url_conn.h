#pragma once

// The document-connection model: ThtUrlDoc describes one requested document, ThtConnection is the abstract
// fetcher, and ThtResourceConnection fetches "res:" documents from the resources compiled into the program
// (platform/resources.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "htmlview/input/url_helpers.h"

namespace tidewell::htmlview {

enum ThtUrlDocStatus { ucsInitial, ucsInProgress, ucsLoaded, ucsError };

// The kind of document a file extension names: htm, html, css, php, asp, shtml are HTML; xht, xhtml XHTML;
// the picture extensions ImgType; txt, ini, sql TextType; anything else OtherType. Letter case is ignored.
ThtDocType DocTypeFromExtension(std::u16string_view ext);

class ThtUrlDoc {
 public:
  using TStream = std::vector<uint8_t>;

  const std::u16string& Url() const { return FUrl; }
  void SetUrl(std::u16string value) { FUrl = std::move(value); }
  const std::u16string& NewUrl() const { return FNewUrl; }
  // An empty value stores the URL itself.
  void SetNewUrl(std::u16string value) { FNewUrl = value.empty() ? FUrl : std::move(value); }
  ThtUrlDocStatus Status() const { return FStatus; }
  void SetStatus(ThtUrlDocStatus value) { FStatus = value; }
  ThtDocType DocType() const { return FDocType; }
  void SetDocType(ThtDocType value) { FDocType = value; }
  // Created empty on first use.
  TStream& Stream();
  bool HasStream() const { return FStream != nullptr; }
  void SetStream(std::unique_ptr<TStream> value) { FStream = std::move(value); }
  int64_t StreamSize() const { return FStream ? static_cast<int64_t>(FStream->size()) : 0; }
  void Clear() { FStream.reset(); }
  // Only a loaded document with a stream is saved; a file that cannot be written raises std::runtime_error.
  void SaveToFile(const std::string& fileName) const;

  std::u16string FReferer;
  std::u16string FQuery;
  std::u16string FQueryEncType;
  bool FPostIt = false;

 private:
  std::u16string FUrl;
  std::u16string FNewUrl;
  std::unique_ptr<TStream> FStream;
  ThtUrlDocStatus FStatus = ucsInitial;
  ThtDocType FDocType = HTMLType;
};

class ThtConnection {
 public:
  ThtConnection();
  virtual ~ThtConnection() = default;

  virtual bool CanCache() const { return false; }
  virtual void FetchDoc(ThtUrlDoc& doc) = 0;
  virtual std::unique_ptr<ThtUrlDoc> CreateUrlDoc(bool postIt, std::u16string url, std::u16string query,
                                                  std::u16string queryEncType, std::u16string referer);
  virtual void Abort() { FAborted = true; }
  virtual std::u16string ReasonPhrase() const { return FReasonPhrase; }

  // Fetches the document; Doc is set for the duration, also when the fetch fails.
  void LoadDoc(ThtUrlDoc& doc);
  bool Processing() const { return FDoc != nullptr && FDoc->Status() == ucsInProgress; }
  ThtUrlDoc* Doc() const { return FDoc; }
  bool Aborted() const { return FAborted; }
  int SessionId() const { return FSessionId; }

  std::function<void(ThtConnection&)> OnDocBegin, OnDocData, OnDocEnd;
  std::u16string Realm, Password, Username;
  bool BasicAuthentication = false;
  int64_t ReceivedSize = 0, ExpectedSize = 0;

 protected:
  std::u16string FReasonPhrase;

 private:
  ThtUrlDoc* FDoc = nullptr;
  int FSessionId;
  bool FAborted = false;
};

class ThtResourceConnection : public ThtConnection {
 public:
  void FetchDoc(ThtUrlDoc& doc) override;
  // The resource of that name and the type that follows the document type (HTML for HTML and XHTML, TEXT,
  // the upper-cased extension for pictures, none for other kinds), also under the name without its
  // extension; nothing when there is none.
  static std::optional<std::span<const uint8_t>> CreateResourceStream(std::u16string_view resourceName,
                                                                      ThtDocType docType);
};

}  // namespace tidewell::htmlview
