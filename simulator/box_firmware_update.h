#pragma once

// Updating the simulator box's firmware, without the windows: the offer (once per run of the program), the
// firmware tool that looks for the box's board and uploads the image through the external loader, Run stopped
// for the upload and started again afterwards, and the progress shown meanwhile.
//
// The firmware images come as zip archives among the program's resources ("QuaylineSimulatorBoxT3" for boxes
// of type 10, "QuaylineSimulatorBoxT4" for type 24), registered only by a build that carries them; without the
// archive for a box's type nothing is offered.
//
// Threads: the 1126, 1127 and 1128 handlers, ActionUpdateFwExecute and CheckSearchTimeout run on the GUI thread;
// the tool's board-list and upload events run on its thread and reach the GUI only through the host's two posts
// and the progress window, which may be called from any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/perf_stop_watch.h"

namespace tidewell {

class TSimulatorBox;
class TTeensyCommander;

class IBoxFirmwareUpdateHost {
 public:
  virtual ~IBoxFirmwareUpdateHost() = default;
  // The program's yes/no question (GUI thread); true for Yes.
  virtual bool AskYesNo(const std::string& Text, const std::string& Caption) = 0;
  // Messages 1127 (start the upload) and 1128 (upload finished) to the window; any thread.
  virtual void PostStartFirmwareUpload() = 0;
  virtual void PostFirmwareUploadDone() = 0;
  // The progress window; any thread.
  virtual void StartProgress(const std::string& Msg, const std::string& Title, int64_t Count, uint32_t ShowDelayMs) = 0;
  virtual void Progress(int64_t Count) = 0;
  // Ends it: closing by itself after the delay without an OK button, or in the error colours with one.
  virtual void EndProgress(const std::string& Msg, uint32_t CloseDelayMs) = 0;
  virtual void EndProgressError(const std::string& Msg, uint32_t CloseDelayMs) = 0;
  // The Run switch set to On and Run executed (GUI thread).
  virtual void SetRun(bool On) = 0;
};

// The firmware archive for a box type: the resource path ("RC:" + name) and the HEX entry of the firmware the
// program carries for that type; nothing when the build carries no archive for it.
struct TBoxFirmwareArchive {
  std::string Path;   // "RC:QuaylineSimulatorBoxT4"
  std::string Entry;  // "Quayline_SIMT4_1_6_2.hex"
};
std::optional<TBoxFirmwareArchive> BoxFirmwareArchive(int32_t BoxType);

class TBoxFirmwareUpdate {
 public:
  static constexpr const char* AskText = "Newer Simulator box firmware available.\n\rDo you want to update it now?";
  static constexpr const char* AskCaption = "Quayline Simulator box";
  static constexpr const char* SearchingMsg = "Seaching device";
  static constexpr const char* UploadingMsg = "Uploading firmware to device";
  static constexpr const char* Title = "Uploading progress";
  static constexpr const char* SuccessMsg = "Firmware uploaded succesfully";
  static constexpr const char* FailureMsg = "Firmware upload failed!\n\rReset device and try again.";
  // How long the tool looks for the box's board before the update is given up.
  static constexpr double SearchTimeout = 60;

  // Clock: the search time-out's clock (the process clock by default; tests pass a fake one).
  TBoxFirmwareUpdate(IBoxFirmwareUpdateHost& Host, TSimulatorBox& Box);
  TBoxFirmwareUpdate(IBoxFirmwareUpdateHost& Host, TSimulatorBox& Box, const IClock& Clock);
  ~TBoxFirmwareUpdate();
  TBoxFirmwareUpdate(const TBoxFirmwareUpdate&) = delete;
  TBoxFirmwareUpdate& operator=(const TBoxFirmwareUpdate&) = delete;

  // Message 1126: the first one in a run of the program asks whether to update (when the build carries the
  // firmware for the box's type); Yes starts the update.
  void WMFirmwareUpdateAvailable();
  // The tool starts looking for the box's board (its serial number and "0"), with the progress window open.
  void ActionUpdateFwExecute();
  // Message 1127: the board was found: Run stops and the firmware goes to the board.
  void WMStartFirmwareUpload();
  // Message 1128: Run starts again, the box is asked for its identity at once, and the tool is freed.
  void WMFirmwareUploadDone();
  // The display pass: a board not found within SearchTimeout ends the update with the failure text (Run was
  // not stopped, and stays as it is).
  void CheckSearchTimeout();

  // The tool exists from the start of an update until its end.
  bool Updating() const { return FCommander != nullptr; }
  TTeensyCommander* Commander() const { return FCommander.get(); }
  std::string BoardTag() const;

 private:
  void TeensyBoardsUpdated(TTeensyCommander& Commander);
  // The tool's upload callbacks (tool thread): the size to send, the count sent, the end.
  void FirmwareUploadStart(int64_t Size);
  void FirmwareUploadProgress(int64_t Count);
  void FirmwareUploaded(bool Success);
  void FreeCommander();

  IBoxFirmwareUpdateHost& FHost;
  TSimulatorBox& FBox;
  std::unique_ptr<TTeensyCommander> FCommander;
  TPerfStopWatch FSearchWatch;
  mutable std::mutex FLock;  // FBoardTag, FBoardSno, FFound
  std::string FBoardTag;
  std::string FBoardSno;  // the board serial looked for, taken on the GUI thread at the start
  bool FFound = false;
  bool FUploading = false;  // GUI thread
};

}  // namespace tidewell
