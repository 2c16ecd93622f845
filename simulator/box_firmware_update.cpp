/*
 * Takes one firmware update through window messages and tool events: a Yes to the offer starts a
 * board search, the first matching board posts the upload, and the end of the upload posts the
 * clean-up. The tool's thread stores the board tag under FLock and posts, while the GUI thread
 * creates and frees the tool and owns FUploading. A search that runs out of time ends the update
 * without an upload.
 */
#include "simulator/box_firmware_update.h"

#include "foundation/resources.h"
#include "foundation/text_helpers.h"
#include "node/teensy_commander.h"
#include "simulator/simulator_box.h"

namespace tidewell {

std::optional<TBoxFirmwareArchive> BoxFirmwareArchive(int32_t BoxType) {
  const std::string expected = TSimulatorBox::ExpectedFirmware(BoxType);
  if (expected.empty()) return std::nullopt;
  const std::string version = ReplaceAllText(expected, ".", "_");
  const std::string resource = BoxType == 10 ? "QuaylineSimulatorBoxT3" : "QuaylineSimulatorBoxT4";
  if (!FindResource(resource)) return std::nullopt;
  return TBoxFirmwareArchive{"RC:" + resource,
                             (BoxType == 10 ? "Quayline_SIM_" : "Quayline_SIMT4_") + version + ".hex"};
}

TBoxFirmwareUpdate::TBoxFirmwareUpdate(IBoxFirmwareUpdateHost& Host, TSimulatorBox& Box)
    : FHost(Host), FBox(Box) {}

TBoxFirmwareUpdate::TBoxFirmwareUpdate(IBoxFirmwareUpdateHost& Host, TSimulatorBox& Box, const IClock& Clock)
    : FHost(Host), FBox(Box), FSearchWatch(0, Clock) {}

// Freed by hand because FCommander is declared before FLock and the strings: left to member
// destruction it would go after them, and a late event could lock a dead mutex.
TBoxFirmwareUpdate::~TBoxFirmwareUpdate() {
  FreeCommander();
}

std::string TBoxFirmwareUpdate::BoardTag() const {
  std::lock_guard lock(FLock);
  return FBoardTag;
}

void TBoxFirmwareUpdate::WMFirmwareUpdateAvailable() {
  if (FBox.FwUpdateRequested()) return;
  // Set before the question, so a message that arrives while it is open, or after a No, asks
  // nothing.
  FBox.SetFwUpdateRequested();
  // A build without the firmware for this box has nothing to offer.
  if (!BoxFirmwareArchive(FBox.BoxDeviceType())) return;
  if (FHost.AskYesNo(AskText, AskCaption)) ActionUpdateFwExecute();
}

void TBoxFirmwareUpdate::ActionUpdateFwExecute() {
  {
    std::lock_guard lock(FLock);
    FBoardTag.clear();
    FBoardSno = FBox.BoardSno() + "0";
    FFound = false;
  }
  FUploading = false;
  if (!FCommander) {
    FCommander = std::make_unique<TTeensyCommander>();
    // The tool's thread calls with the tool itself: the tool outlives its thread's events.
    TTeensyCommander* commander = FCommander.get();
    commander->SetOnBoardsUpdated([this, commander] { TeensyBoardsUpdated(*commander); });
  }
  // Switched on only once the callback is in place, so the first board list is not missed.
  FCommander->SetAutoUpdateBoards(true);
  FSearchWatch.Reset();
  FHost.StartProgress(SearchingMsg, Title, 10, 500);
}

void TBoxFirmwareUpdate::TeensyBoardsUpdated(TTeensyCommander& Commander) {
  std::string sno;
  {
    std::lock_guard lock(FLock);
    if (FFound) return;
    sno = FBoardSno;
  }
  const std::string tag = Commander.FindBoardTag(sno);
  if (tag.empty()) return;
  {
    // Stored before the post, because the 1127 handler gives up on an empty tag.
    std::lock_guard lock(FLock);
    FBoardTag = tag;
    FFound = true;
  }
  Commander.SetAutoUpdateBoards(false);
  FHost.PostStartFirmwareUpload();
}

void TBoxFirmwareUpdate::WMStartFirmwareUpload() {
  const std::string tag = BoardTag();
  if (!FCommander || tag.empty() || FUploading) return;
  const std::optional<TBoxFirmwareArchive> archive = BoxFirmwareArchive(FBox.BoxDeviceType());
  if (!archive) return;
  // Set before UploadBoard: a refused upload posts 1128, and that handler does nothing unless this
  // is true.
  FUploading = true;
  FHost.SetRun(false);
  FHost.StartProgress(UploadingMsg, Title, 100000, 0);
  FCommander->SetOnStartUpload([this](const std::string&, int64_t Size) { FirmwareUploadStart(Size); });
  FCommander->SetOnUpload([this](const std::string&, int64_t Count) { FirmwareUploadProgress(Count); });
  FCommander->SetOnBoardUploaded([this](const std::string&, bool Ok) { FirmwareUploaded(Ok); });
  // A tool that cannot take the upload now ends it as failed, so Run comes back.
  if (!FCommander->UploadBoard(tag, archive->Path, archive->Entry, "none")) FirmwareUploaded(false);
}

void TBoxFirmwareUpdate::FirmwareUploadStart(int64_t Size) {
  FHost.StartProgress(UploadingMsg, Title, Size, 0);
}

void TBoxFirmwareUpdate::FirmwareUploadProgress(int64_t Count) {
  FHost.Progress(Count);
}

void TBoxFirmwareUpdate::FirmwareUploaded(bool Success) {
  if (Success)
    FHost.EndProgress(SuccessMsg, 3000);
  else
    FHost.EndProgressError(FailureMsg, 10000);
  // Only posted, since freeing the tool waits for it and this can run on the tool's own thread.
  FHost.PostFirmwareUploadDone();
}

void TBoxFirmwareUpdate::WMFirmwareUploadDone() {
  if (!FUploading) return;
  FUploading = false;
  FHost.SetRun(true);
  // Asked at once, so the caption shows the new firmware from the box's next reply.
  FBox.SendBoxInfoRequest(0);
  FreeCommander();
}

void TBoxFirmwareUpdate::CheckSearchTimeout() {
  if (!FCommander || FUploading) return;
  {
    std::lock_guard lock(FLock);
    if (FFound) return;
  }
  if (FSearchWatch.Elapsed() <= SearchTimeout) return;
  // Freed before the failure text is shown; a 1127 already posted then finds no tool and is
  // ignored.
  FreeCommander();
  FHost.EndProgressError(FailureMsg, 10000);
}

void TBoxFirmwareUpdate::FreeCommander() {
  // Waits for a loader command that still runs; its events come no more.
  FCommander.reset();
}

}  // namespace tidewell
