#pragma once

// The pictures of the caption markup: THTMLPicture keeps a picture file's bytes (any format the decoder
// reads, SVG through its base), draws them and steps through the frames of an animated GIF; TPictureContainer
// is a named list of them that markup texts pick pictures from, repainting the controls registered with it
// when it changes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "graphics/json/oziverav.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/svg_picture.h"

namespace tidewell {

// The download events of a picture: a published method of the form (or a handler) taking the sender.
using TDownloadProgressEvent = TVgMethod;
using TDownloadCancelEvent = TVgMethod;
using TDownloadCompleteEvent = TVgMethod;
using TDownloadErrorEvent = TVgMethod;

class THTMLPicture : public TVgSVGGraphic {
  TW_VG_CLASS()
 public:
  THTMLPicture();

  void Assign(const TPersistent& Source) override;
  // No source: the picture is reset and its data goes.
  void AssignNil();
  void Draw(ICanvas& ACanvas, const TRect& Rect) override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override {}
  void SetHeight(int) override {}
  void ReadData(std::istream& Stream) override;
  void WriteData(std::ostream& Stream) const override;
  void LoadFromFile(const std::filesystem::path& FileName) override;
  void LoadFromStream(std::istream& Stream) override;
  void SaveToStream(std::ostream& Stream) const override;
  // Pictures are not exchanged through the clipboard: both do nothing.
  virtual void LoadFromClipboardFormat() {}
  virtual void SaveToClipboardFormat() {}
  virtual void DrawSVG(ICanvas& ACanvas, float X, float Y, float W, float H);

  void LoadFromResourceName(std::string_view Name);
  // Raises for an unknown number (resources are found by the number's decimal text).
  void LoadFromResourceID(int ID);
  // "RES://name" and "FILE://path" (any case) load; any other address only records itself (and, with
  // Asynch, marks a download as started: Busy).
  void LoadFromURL(const std::string& url);

  // GIF frames (1-based).
  int Frame() const { return FFrame; }
  void SetFrame(int AValue);
  void FrameNext();
  void FramePrev();
  // Called every 100 ms: true when the picture moved on to its next frame.
  bool Step();
  // The delay of frame n in hundredths of a second; -1 when there is none.
  int GetFrameTime(int n);
  int FrameCount();
  bool IsGIF() const;

  bool Stretch() const { return FStretched; }
  void SetStretch(bool v) { FStretched = v; }
  bool Busy() const { return FThreadBusy; }
  bool Asynch() const { return FAsynch; }
  void SetAsynch(bool v) { FAsynch = v; }
  const std::string& ID() const { return FID; }
  void SetID(const std::string& v) { FID = v; }
  const std::string& URL() const { return FURL; }
  bool IsDB() const { return FIsDB; }
  void SetIsDB(bool v) { FIsDB = v; }
  int MaxWidth() const { return Width(); }
  int MaxHeight() const { return Height(); }
  int FrameXPos() const { return FFrameXPos; }
  int FrameYPos() const { return FFrameYPos; }
  int FrameXSize() const { return FFrameXSize; }
  int FrameYSize() const { return FFrameYSize; }
  int FrameTransp() const { return FFrameTransp; }
  int FrameDisposal() const { return FFrameDisposal; }
  int AnimMaxX() const { return FAnimMaxX; }
  int AnimMaxY() const { return FAnimMaxY; }
  const std::string& Data() const { return FDatastream; }
  // Raised when the shown frame of an animated picture changes (published).
  TNotifyEvent OnFrameChange;
  // Published so that window descriptions and saved settings keep them; a picture never downloads (an address
  // only marks a download as started), so none of them is ever raised.
  TDownloadProgressEvent OnDownLoadProgress;
  TDownloadCancelEvent OnDownLoadCancel;
  TDownloadCompleteEvent OnDownLoadComplete;
  TDownloadErrorEvent OnDownLoadError;

 private:
  // Takes a picture file's bytes: raster data is kept as it is (any SVG document is cleared), anything else goes
  // to ReadSVG. The picture is then not empty (unless nothing readable came) and its size is known; nothing is
  // announced.
  void TakeData(std::string Bytes, const std::function<void(std::istream&)>& ReadSVG);
  void UpdateImageInfo();
  void Reset();
  // Drops whatever is held (data, SVG document, sizes): what a failed load leaves.
  void MakeEmpty();
  // Byte offset of GIF frame marker n (1-based); -1 when there is none.
  int64_t FrameMarker(int n) const;

  std::string FDatastream;
  bool FIsEmpty = true;
  bool FStretched = false;
  int FLogPixX = 96, FLogPixY = 96;
  std::string FURL;
  std::string FID;
  int FHeight = 0, FWidth = 0;
  bool FIsDB = false;
  bool FAsynch = true;
  bool FThreadBusy = false;
  int FFrame = 1;
  int FFrameCount = -1;
  uint16_t FFrameXPos = 0, FFrameYPos = 0, FFrameXSize = 0, FFrameYSize = 0;
  uint16_t FFrameTransp = 0, FFrameDisposal = 0;
  uint16_t FAnimMaxX = 0, FAnimMaxY = 0;
  int FNextCount = -1;
  int FTimerCount = -1;
};

// The worker that a picture's download is started on. Nothing is fetched: its body does nothing, so the
// picture stays as it was (and Busy), and the worker is freed as soon as it ends.
class TDownLoadThread {
 public:
  explicit TDownLoadThread(THTMLPicture* APicture) : FHTMLPicture(APicture) {}
  virtual ~TDownLoadThread() = default;
  TDownLoadThread(const TDownLoadThread&) = delete;
  TDownLoadThread& operator=(const TDownLoadThread&) = delete;
  // The picture it was started for.
  THTMLPicture* HTMLPicture() const { return FHTMLPicture; }
  // Starts a worker for the picture; it frees itself when its body ends.
  static void Start(THTMLPicture* APicture);

 protected:
  virtual void Execute() {}

 private:
  THTMLPicture* FHTMLPicture;
};

namespace picture_container {

class TPictureContainer;

class TPictureItem : public TCollectionItem, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  TPictureItem();
  ~TPictureItem() override;
  // Made by CreatePicture on first use: after construction, so that the CreatePicture of a class derived from
  // this one is the one that runs.
  THTMLPicture* Picture() const;
  void SetPicture(const THTMLPicture* AValue);
  const std::string& Name() const { return FName; }
  void SetName(const std::string& v) { FName = v; }
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t v) { FTag = v; }
  // Copies name, tag and picture from another item; any other source is ignored.
  void Assign(const TPersistent& Source) override;
  TPictureContainer* Container() const;
  // A new copy of the picture in a picture object that the container keeps until the next call.
  TPicture* Bitmap();

 protected:
  virtual std::unique_ptr<THTMLPicture> CreatePicture() { return std::make_unique<THTMLPicture>(); }

 private:
  mutable std::unique_ptr<THTMLPicture> FPicture;
  int32_t FTag = 0;
  std::string FName;
};

class TPictureCollection : public TCollection, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  explicit TPictureCollection(TPictureContainer* AOwner = nullptr);
  TPictureContainer* GetOwner() const { return FOwner; }
  TPictureItem* Add();
  // A new item at Index (0 ... Count).
  TPictureItem* Insert(int Index) { return static_cast<TPictureItem*>(TCollection::Insert(Index)); }
  TPictureItem* Items(int Index) const { return static_cast<TPictureItem*>(TCollection::Items(Index)); }
  void SetItems(int Index, const TPictureItem& AValue) { Items(Index)->Assign(AValue); }
  // Steps every item's picture; true when any moved on.
  bool Animate();

 private:
  friend class TPictureContainer;
  TPictureContainer* FOwner;
};

class TPictureContainer;

// A control that shows pictures of the container: asked to repaint when the container changes. A control that
// goes away leaves every container it was registered with, and a container that goes away forgets its controls,
// so neither is left holding the other after it was freed.
class IPictureContainerClient {
 public:
  IPictureContainerClient() = default;
  // A copy is a new control: registered nowhere.
  IPictureContainerClient(const IPictureContainerClient&) {}
  IPictureContainerClient& operator=(const IPictureContainerClient&) { return *this; }
  virtual ~IPictureContainerClient();
  virtual void Invalidate() = 0;

 private:
  friend class TPictureContainer;
  std::vector<TPictureContainer*> FContainers;  // the containers this control is registered with (not owned)
};

class TPictureContainer : public TComponent, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  explicit TPictureContainer(TComponent* AOwner = nullptr);
  ~TPictureContainer() override;

  // Made by CreateItems on first use: after construction, so that the CreateItems of a class derived from this
  // one is the one that runs.
  TPictureCollection* Items() const;
  // The container takes the collection object itself and frees it when it goes.
  void SetItems(TPictureCollection* AValue);
  std::string Version() const { return "2.1.1.0"; }
  void SetVersion(const std::string&) {}

 protected:
  // The collection of the items, owned by the container.
  virtual std::unique_ptr<TPictureCollection> CreateItems();

 public:
  virtual void Changed();
  // Major, minor, release and build, one byte each from high to low.
  virtual int GetVersionNr() const {
    return static_cast<int>(ROziVerav::MakeLong(ROziVerav::MakeWord(0, 1), ROziVerav::MakeWord(1, 2)));
  }
  virtual TGraphic* FindPicture(std::string_view Name) const;
  // A copy of the first matching item's picture in a picture object the container keeps until the next call.
  virtual TPicture* FindBitmap(std::string_view Name);
  void RegisterControl(IPictureContainerClient* AControl);
  // A registered control that goes away.
  void UnregisterControl(IPictureContainerClient* AControl);
  // Raised by Changed after the registered controls were asked to repaint; published as OnChange.
  TNotifyEvent OnChangeEvent;

 private:
  friend class TPictureItem;
  TPicture* KeepCopy(const THTMLPicture& APicture);
  std::vector<IPictureContainerClient*> FControls;
  std::vector<size_t*> FWalks;  // the next entry of each walk of Changed under way (repaints may nest)
  std::unique_ptr<TPicture> FPicture;
  mutable std::unique_ptr<TPictureCollection> FItems;
};

}  // namespace picture_container

using picture_container::TPictureContainer;

void RegisterHTMLPictureClasses();

}  // namespace tidewell
