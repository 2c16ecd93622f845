// The document's pictures: one image request for every picture of a page (cache, inline data, host events,
// files, program resources), late pictures from the host, the document background image and the animation
// timer that plays GIF pictures.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "htmlview/control/expand_filename.h"
#include "htmlview/css/css_text.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/input/url_conn.h"
#include "htmlview/input/url_helpers.h"

namespace tidewell::htmlview {

namespace {

// The markers carry no data; only their addresses count.
ThtPixmap gPendingBitmap, gFailedBitmap;
const std::vector<uint8_t> gPendingStream, gFailedStream;

int Base64Value(char16_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Base64 text to bytes; characters outside the alphabet (line breaks, padding) are skipped.
std::vector<uint8_t> DecodeBase64(std::u16string_view text) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char16_t c : text) {
    const int v = Base64Value(c);
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

std::unique_ptr<ThtImage> LoadFile(const std::u16string& name, ThtImageTransparency& transparent, int64_t budget) {
  const std::string path = css::ToUtf8(name);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadImageStream(bytes, transparent, budget);
}

// The bytes of decoded pictures the document may still take: the budget a picture is decoded against.
int64_t RoomForImages(const ThtDocument& doc) {
  return kMaxDocumentImageBytes - doc.ImageBytesHeld();
}

}  // namespace

ThtPixmap* PendingBitmap() {
  return &gPendingBitmap;
}
ThtPixmap* FailedBitmap() {
  return &gFailedBitmap;
}
const std::vector<uint8_t>* PendingStream() {
  return &gPendingStream;
}
const std::vector<uint8_t>* FailedStream() {
  return &gFailedStream;
}

ThtImageCache* ThtDocument::Images() {
  if (ImageCache) return ImageCache;
  if (!FOwnImageCache) FOwnImageCache = std::make_unique<ThtImageCache>();
  return FOwnImageCache.get();
}

std::u16string ThtDocument::ImageKey(const std::u16string& name) const {
  std::u16string key = css::Trim(name);
  if (key.empty() || !ExpandFilename || css::SameText(key.substr(0, 5), u"data:")) return key;
  std::u16string expanded = css::Trim(ExpandFilename(key));
  return expanded.empty() ? key : expanded;
}

ThtImage* ThtDocument::GetTheImage(const std::u16string& bmName, ThtImageTransparency& transparent, bool& fromCache,
                                   bool& delay, std::u16string* keyOut) {
  delay = false;
  fromCache = false;
  if (bmName.empty()) return nullptr;
  const std::u16string name = css::Trim(bmName);
  // Expanded once: the key is also the full name a file or resource is read from.
  const std::u16string key = ImageKey(name);
  if (keyOut) *keyOut = key;
  ThtImageCache* cache = Images();
  if (ThtImage* cached = cache->FindImage(key)) {
    if (!HoldImage(key, *cached)) {
      cache->DecUsage(key);  // the use FindImage took
      return nullptr;
    }
    fromCache = true;
    return cached;
  }
  // A picture that cannot fit what the document may still hold is refused from its header, before decoding
  // (one held under this key already is not counted again).
  const int64_t budget = FHeldImages.count(key) ? kNoImageBudget : RoomForImages(*this);
  std::unique_ptr<ThtImage> made;
  if (name.compare(0, 11, u"data:image/") == 0) {
    const size_t marker = name.find(u";base64,");
    if (marker != std::u16string::npos && marker > 10) {
      // Line breaks written as "%0A" are skipped by the decoder like real ones.
      std::u16string data;
      for (size_t i = marker + 8; i < name.size(); ++i) {
        if (name.compare(i, 3, u"%0A") == 0) {
          data.push_back(u'\n');
          i += 2;
        } else {
          data.push_back(name[i]);
        }
      }
      made = LoadImageStream(DecodeBase64(data), transparent, budget);
    }
  } else {
    if (GetBitmap) {
      ThtPixmap* bitmap = nullptr;
      int color = -1;
      GetBitmap(this, bmName, bitmap, color);
      if (bitmap == PendingBitmap()) {
        delay = true;
      } else if (bitmap && bitmap != FailedBitmap() && !bitmap->Empty()) {
        // A copy: the host may release its bitmap once told it was taken.
        auto copy = std::make_shared<ThtPixmap>(*bitmap);
        if (color != -1) {
          transparent = itrIntrinsic;
          made = std::make_unique<ThtBitmapImage>(copy, itrIntrinsic, static_cast<uint32_t>(color));
        } else {
          made = std::make_unique<ThtBitmapImage>(copy, itrNone);
        }
      }
      // A marker hands nothing over: only a real bitmap is the host's to release.
      if (GottenBitmap && bitmap != PendingBitmap() && bitmap != FailedBitmap())
        GottenBitmap(this, bmName, bitmap, color);
    }
    if (!made && !delay && GetImage) {
      const std::vector<uint8_t>* stream = nullptr;
      GetImage(this, bmName, stream);
      if (stream == PendingStream())
        delay = true;
      else if (stream && stream != FailedStream())
        made = LoadImageStream(*stream, transparent, budget);
      if (GottenImage && stream && stream != PendingStream() && stream != FailedStream())
        GottenImage(this, bmName, stream);
    }
    if (!made && !delay) {
      const std::u16string& full = key;
      std::u16string scheme, rest;
      SplitScheme(full, scheme, rest);
      if (scheme != u"res") {
        std::u16string fileName = full;
        // A file URL names a POSIX path (its DOS form, with backslashes, is no file here).
        if (css::SameText(scheme, u"file")) fileName = FileUrlToPath(full);
        made = LoadFile(fileName, transparent, budget);
      } else {
        std::u16string ext;
        const std::u16string resName = SplitResourceName(full, ext);
        std::u16string withExt = resName;
        if (!ext.empty()) withExt.append(u".").append(ext);
        const auto bytes = ThtResourceConnection::CreateResourceStream(withExt, ImgType);
        if (bytes) made = LoadImageStream(*bytes, transparent, budget);
      }
    }
  }
  if (!made || !HoldImage(key, *made)) return nullptr;
  ThtImage* raw = made.get();
  cache->AddObject(key, std::move(made));
  return raw;
}

bool ThtDocument::HoldImage(const std::u16string& name, const ThtImage& image) {
  if (FHeldImages.count(name)) return true;
  const int64_t bytes = image.DecodedBytes();
  if (bytes > kMaxDocumentImageBytes - FImageBytesHeld) return false;
  FImageBytesHeld += bytes;
  FHeldImages.insert(name);
  return true;
}

void ThtDocument::InsertImage(const std::u16string& src, const std::vector<uint8_t>* stream, bool& reformat) {
  const std::u16string name = css::Trim(src);
  DeliverImage(name, reformat, [&](TImageObj* waiting) -> std::unique_ptr<ThtImage> {
    ThtImageTransparency tr = waiting ? waiting->Transparent : itrNone;
    const int64_t budget = FHeldImages.count(name) ? kNoImageBudget : RoomForImages(*this);
    return stream ? LoadImageStream(*stream, tr, budget) : nullptr;
  });
}

void ThtDocument::InsertImage(const std::u16string& src, const ThtPixmap* bitmap, int color,
                              ThtImageTransparency transparent, bool& reformat) {
  // A copy: the host keeps its bitmap.
  InsertImage(src, bitmap ? std::make_unique<ThtPixmap>(*bitmap) : nullptr, color, transparent, reformat);
}

void ThtDocument::InsertImage(const std::u16string& src, std::unique_ptr<ThtPixmap> bitmap, int color,
                              ThtImageTransparency transparent, bool& reformat) {
  // Filed under the name as given (trimmed): names keep their letter case, as the cache compares them.
  DeliverImage(css::Trim(src), reformat, [&](TImageObj*) -> std::unique_ptr<ThtImage> {
    if (!bitmap || bitmap->Empty()) return nullptr;
    std::shared_ptr<ThtPixmap> taken = std::move(bitmap);
    if (color != -1) return std::make_unique<ThtBitmapImage>(taken, itrIntrinsic, static_cast<uint32_t>(color));
    return std::make_unique<ThtBitmapImage>(taken, transparent, 0u);
  });
}

void ThtDocument::DeliverImage(const std::u16string& name, bool& reformat,
                               const std::function<std::unique_ptr<ThtImage>(TImageObj*)>& make) {
  reformat = false;
  const int m = FindMissing(name);
  if (m < 0) return;
  // Made for the first waiting object unless the cache has it already; its use is the waiting objects'.
  ThtImageCache* cache = Images();
  const std::u16string key = ImageKey(name);
  bool failed = false;
  if (cache->IndexOf(key) < 0) {
    std::unique_ptr<ThtImage> image = make(MissingImages[static_cast<size_t>(m)].Image);
    if (image && HoldImage(key, *image)) {
      cache->AddObject(key, std::move(image));
      cache->DecUsage(key);
    } else {
      failed = true;
    }
  }
  InsertImageDone(name, m, failed, reformat);
}

int ThtDocument::FindMissing(const std::u16string& name) const {
  // Names match as the cache matches them, exactly: pic.gif and PIC.gif are two files, and a picture waiting
  // for one must not be handed the other.
  for (size_t i = 0; i < MissingImages.size(); ++i)
    if (MissingImages[i].Name == name) return static_cast<int>(i);
  return -1;
}

void ThtDocument::InsertImageDone(const std::u16string& name, int m, bool failed, bool& reformat) {
  for (; m >= 0; m = FindMissing(name)) {
    const TMissingImage entry = MissingImages[static_cast<size_t>(m)];
    MissingImages.erase(MissingImages.begin() + m);
    if (!entry.Image) {
      if (!IsCopyDoc && !failed) {
        BackgroundImageLoaded = false;
        GetBackgroundImage();
      }
    } else {
      bool r = false;
      entry.Image->InsertImage(name, failed, r);
      reformat = reformat || r;
    }
  }
}

void ThtDocument::SetBackgroundImage(const std::u16string& name, const PtPositionRec& aPrec) {
  if (BackgroundImage && BackgroundImageLoaded) Images()->DecUsage(FBackgroundImageKey);
  BackgroundImage = nullptr;
  FBackgroundImageKey.clear();
  BackgroundImageName = name;
  BackgroundImagePosition[0] = aPrec[0];
  BackgroundImagePosition[1] = aPrec[1];
  BackgroundImageLoaded = false;
}

void ThtDocument::GetBackgroundImage() {
  const std::u16string trimmed = css::Trim(BackgroundImageName);
  if (!ShowImages || trimmed.empty() || BackgroundImage) return;
  if (BackgroundImageLoaded) {
    if (FBackgroundImageKey.empty()) FBackgroundImageKey = ImageKey(trimmed);
    BackgroundImage = Images()->FindImage(FBackgroundImageKey);
  } else {
    std::u16string name = BackgroundImageName;
    if (!GetBitmap && !GetImage) {
      if (ExpandFilename) name = ExpandFilename(name);
    } else if (OnExpandName) {
      std::u16string expanded = name;
      OnExpandName(this, name, expanded);
      name = expanded;
    }
    ThtImageTransparency tr = itrNone;
    bool fromCache = false, delay = false;
    BackgroundImage = GetTheImage(name, tr, fromCache, delay, &FBackgroundImageKey);
    // The host delivers the picture under the name it was asked for.
    if (delay) MissingImages.push_back({css::Trim(name), nullptr});
    if (BackgroundImage) BackgroundImageName = css::Trim(name);
    BackgroundImageLoaded = true;
  }
  if (BackgroundImage && BackgroundImage->IsAnimated() && !IsCopyDoc) {
    if (std::find(AniList.begin(), AniList.end(), BackgroundImage) == AniList.end())
      AniList.push_back(BackgroundImage);
    BackgroundImage->SetAnimate(true);
  }
}

void ThtDocument::CheckGIFList() {
  if (IsCopyDoc) return;
  auto* bg = dynamic_cast<ThtGifImage*>(BackgroundImage);
  const int bgFrame = bg && bg->Animate() ? bg->Gif().CurrentFrame() : -1;
  for (ThtImage* image : AniList) {
    auto* gif = dynamic_cast<ThtGifImage*>(image);
    if (!gif || !gif->Gif().ShowIt) continue;
    gif->Gif().CheckTime([this](const CanvasRect& r) {
      if (InvalidatePanel) InvalidatePanel(&r);
    });
  }
  if (bg && bgFrame >= 0 && bg->Gif().CurrentFrame() != bgFrame && InvalidatePanel) InvalidatePanel(nullptr);
  if (Timer) Timer->SetInterval(40);
}

void ThtDocument::AnimationBeforeLayout() {
  if (Timer) Timer->SetEnabled(false);
}

void ThtDocument::AnimationAfterLayout() {
  for (ThtImage* image : AniList) {
    auto* gif = dynamic_cast<ThtGifImage*>(image);
    if (!gif) continue;
    gif->Gif().ShowIt = false;
    // Each layout restarts the animations.
    gif->SetAnimate(false);
    if (!IsCopyDoc) gif->SetAnimate(true);
  }
  if (!IsCopyDoc && !Timer && CreateTimer) {
    Timer = CreateTimer();
    if (Timer) Timer->SetInterval(50);
  }
  if (Timer) Timer->SetEnabled(!AniList.empty());
}

void ThtDocument::ClearImages() {
  if (BackgroundImage && BackgroundImageLoaded && ImageCache)
    ImageCache->DecUsage(FBackgroundImageKey);
  else if (BackgroundImage && BackgroundImageLoaded && FOwnImageCache)
    FOwnImageCache->DecUsage(FBackgroundImageKey);
  BackgroundImage = nullptr;
  FBackgroundImageKey.clear();
  BackgroundImageName.clear();
  BackgroundImageLoaded = false;
  FHeldImages.clear();
  FImageBytesHeld = 0;
  AniList.clear();
  Timer.reset();
  MapList.clear();
  MissingImages.clear();
  ActiveImage = nullptr;
}

}  // namespace tidewell::htmlview
