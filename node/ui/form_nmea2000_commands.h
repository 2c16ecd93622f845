#pragma once

// "NMEA 2000 commands": the tool window that puts hand-made messages on the bus: ISO requests, group function
// requests and commands with field pairs, the commanded address and any message typed as text. Every input
// keeps its value in the settings. The messages themselves are built in node/group_function_commands.h and
// node/n2k_any_message.h; everything goes out through SendN2kMessage.

#include "definitions/pgn_database.h"
#include "node/group_function_commands.h"
#include "foundation/ui/component_tree.h"
#include "node/ui/pgn_selector_data.h"
#include "node/ui/ui_services.h"

#include <QFrame>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QVBoxLayout;

namespace tidewell {

class TCheckBoxIni;
class TComboBoxIni;
class TEditDoubleIni;
class TEditIni;
class TMemoIni;
class TSavePos;

// One ISO request row of the "Request" page.
class TFrameRequestPGN : public TFrame {
  Q_OBJECT
 public:
  // Fixed rows keep their PGN; Caption empty: no caption line.
  TFrameRequestPGN(const char* Name, const char* Caption, uint32_t PGN, bool Fixed, QWidget* parent);

  QLabel* LabelCaption;
  TEditDoubleIni* EditDoubleRequestPGN;
  TEditDoubleIni* EditDoubleRequestDestination;
  TEditDoubleIni* EditDoubleRequestSource;
  QPushButton* ButtonSendRequest;

  void ButtonSendRequestClick();
};

// One (field, value) pair of a group function request or command.
class TFrameGroupFunctionPair : public TFrame {
  Q_OBJECT
 public:
  explicit TFrameGroupFunctionPair(QWidget* parent);

  // Empties the lists, reads the stored settings again and takes the byte count from them.
  void Init();
  // A screen reader hears each control of the pair after `group` ("Pair 1, Field").
  void SetAccessibleGroup(const QString& group);
  // The definition of the commanded PGN (null: unknown).
  void SetPGN(const TPGNHeader* APGNHeader);

  // The pair as the message builders read it.
  TGroupFunctionPair Pair() const;
  uint32_t GetField() const;
  int GetBytes() const { return Pair().GetBytes(); }
  double GetMultiplier() const { return Pair().GetMultiplier(); }
  bool GetSigned() const { return Pair().GetSigned(); }
  double GetValue() const { return Pair().Value; }
  bool GetCheckOK() const { return Pair().GetCheckOK(); }
  // A value still being typed in the value frame becomes the pair's value, before the pair is sent.
  void TakeTypedValue();
  // Why the pair has no room in the message after the pairs before it (empty: it has); shown as the value's
  // problem when the value itself has none.
  void SetRoomProblem(const std::string& problem);
  void AddPairData(TN2kMessage& Data) const { Pair().AddPairData(Data); }
  // Display scaling by M / D (the frame's font grew or shrank): the value frame's edit is made as high as the
  // field number edit, which the layout sizes for the font.
  void ChangeScale(int M, int D);

  TEditDoubleIni* EditDoubleGFPairField;
  QComboBox* CBField;
  IValueFrameControl* EditGFPairValue;
  TEditIni* EditGFPairStrValue;
  QComboBox* CBEnumValues;
  QLabel* LabelMultiplier;
  TEditIni* EditDoubleGFPairMultiplier;
  QLabel* LabelBytes;
  QComboBox* CBBytes;
  TEditDoubleIni* EditDoubleGFPairBytes;
  TCheckBoxIni* CBSigned;
  TCheckBoxIni* CBRaw;
  // Says why the value cannot be sent (a value a binary field does not hold); hidden while it can.
  QLabel* LabelValueProblem;

  void CBBytesChange();
  void CBEnumValuesChange();
  void CBFieldChange();
  void CBRawClick();
  void EditDoubleGFPairFieldChange();
  void EditDoubleGFPairMultiplierChange();
  void EditGFPairValueChange();

  // The last display scaling factors.
  int ScaleM = 1, ScaleD = 1;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void UpdateValueProblem();
  void MatchValueEditHeight();

  // The field number edit's height for the font the frame had last.
  int FFieldEditHeight = 0;
  std::string FRoomProblem;
  const TN2kPGNField* FieldDefinition() const;
  void UpdateVisibility();
  void SelectBytesEntry();

  double FMultiplier = 1.0;
  bool FMultiplierValid = true;
  double FValue = 0;
  int FBytes = 0;
  PGN64 FPGN = 0;
  const TPGNHeader* FPGNHeader = nullptr;
  const TN2kPGNField* FPGNField = nullptr;
  std::vector<int> CBFieldIndexes;
  bool CBFieldLoopCheck = false;
  std::vector<uint64_t> CBEnumValuesKeys;
  bool CBEnumValuesLoopCheck = false;
};

// Creates the pair frames of one list, one per call.
class TPairsInitializer {
 public:
  TPairsInitializer(std::vector<TFrameGroupFunctionPair*>& APairs, QWidget* AParent, std::string ANamePrefix,
                    TPGNSelectorData& APGNSelector);
  void AddPair(QWidget* Owner);

  std::vector<TFrameGroupFunctionPair*>& Pairs;
  QWidget* PairsParent;
  std::string NamePrefix;
  TPGNSelectorData& PGNSelector;
  int InitIndex = 0;
  bool InitDone = false;
};

class TFormNMEA2000Commands : public QWidget {
  Q_OBJECT
 public:
  explicit TFormNMEA2000Commands(QWidget* parent);
  ~TFormNMEA2000Commands() override;

  QTabWidget* PageControlNMEA2000Commands;
  QTabWidget* PageControlGroupFunction;
  TEditDoubleIni* EditSelectedPage;
  TEditDoubleIni* EditSelectedGroupFunction;

  TFrameRequestPGN* FrameRequestISOAddressClaim;
  TFrameRequestPGN* FrameRequestProductInformation;
  TFrameRequestPGN* FrameRequestConfigurationInformation;
  TFrameRequestPGN* FrameRequestPGN1;

  TEditDoubleIni* EditDoubleGFRequestSource;
  TEditDoubleIni* EditDoubleGFRequestDestination;
  TEditDoubleIni* EditDoubleGFRequestPGN;
  QComboBox* CBGFRequestPGNList;
  QLabel* LabelGFRequestMfgCode;
  TEditDoubleIni* EditDoubleGFRequestMfgCode;
  QComboBox* CBGFRequestMfgCodes;
  TEditDoubleIni* EditDoubleGFRequestTransmissionInterval;
  TComboBoxIni* CBGFRequestTransmissionInterval;
  TEditDoubleIni* EditDoubleGFRequestTransmissionOffset;
  TComboBoxIni* CBGFRequestTransmissionOffset;
  TCheckBoxIni* CBGFRequestAsTP;
  QWidget* PanelGFRequestPairs;
  QPushButton* ButtonSendGFRequest;

  TEditDoubleIni* EditDoubleGFCommandSource;
  TEditDoubleIni* EditDoubleGFCommandDestination;
  TEditDoubleIni* EditDoubleGFCommandPGN;
  QComboBox* CBGFCommandPGNList;
  QLabel* LabelGFCommandMfgCode;
  TEditDoubleIni* EditDoubleGFCommandMfgCode;
  QComboBox* CBGFCommandMfgCodes;
  TEditDoubleIni* EditDoubleGFCommandPriority;
  TComboBoxIni* CBGFCommandPriority;
  TCheckBoxIni* CBGFCommandAsTP;
  QWidget* PanelGFCommandPairs;
  QPushButton* ButtonGFSendCommand;

  TEditDoubleIni* Edit65240NewAddress;
  QLabel* Label65240Destination;
  TEditDoubleIni* Edit65240Source;
  TEditDoubleIni* Edit65240IndustryGroup;
  TEditDoubleIni* Edit65240DeviceFunction;
  TEditDoubleIni* Edit65240DeviceInstanceUpper;
  TEditDoubleIni* Edit65240DeviceInstanceLower;
  TEditDoubleIni* Edit65240ManufacturerCode;
  TEditDoubleIni* Edit65240UniqueNumber;
  TEditDoubleIni* Edit65240DeviceClass;
  TEditDoubleIni* Edit65240SystemInstance;
  TCheckBoxIni* CBSend65240AsTP;
  QPushButton* ButtonSendCommandedAddress;

  TEditDoubleIni* EditAnyMessageSource;
  TEditDoubleIni* EditAnyMessageDestination;
  TEditDoubleIni* EditAnyMessagePriority;
  TEditDoubleIni* EditAnyMessagePeriod;
  TCheckBoxIni* CBAnyMessageSendAsTP;
  QPushButton* ButtonSendAnyMessage;
  QPlainTextEdit* MemoAnyMessageData;
  TMemoIni* MemoIniAnyMessage;
  QMenu* PopupAnyMessage;
  QAction* ActionSendAsSingleFrame;
  QTimer* TimerAnyMessagePeriodic;
  QTimer* TimerInit;
  QTimer* TimerActionUpdate;

  std::vector<TFrameGroupFunctionPair*> CommandGroupFunctionPairs;
  std::vector<TFrameGroupFunctionPair*> RequestGroupFunctionPairs;
  TPGNSelectorData* PGNRequestSelector;
  TPGNSelectorData* PGNCommandSelector;

  // The actions and their enable rules.
  void ActionSendGFRequestExecute();
  bool ActionSendGFRequestUpdate();
  void ActionGFSendCommandExecute();
  bool ActionGFSendCommandUpdate();
  void ActionSendCommandedAddressExecute();
  void ActionSendAnyMessageExecute();
  bool ActionSendAnyMessageUpdate();
  void ActionSendAsSingleFrameExecute();
  void ActionSendAsSingleFrameUpdate();
  void TimerAnyMessagePeriodicTimer();
  void TimerInitTimer();
  // Shows the block at the caret in red.
  void MemoAnyMessageData1Click();
  // Every enable rule at once (the button states).
  void UpdateActions();
  // The group function pages are built (both lists have their five pairs).
  bool GroupFunctionPagesReady() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildGroupFunctionPages();
  std::vector<TGroupFunctionPair> PairsOf(const std::vector<TFrameGroupFunctionPair*>& Frames) const;
  void SendAnyMessageBlock();
  void PopupAnyMessagePopup(const QPoint& pos);

  std::string DefCaption;
  int MouseDownRow = -1;
  bool InsideCheckingMessagesToSend = false;
  bool FGroupFunctionBuilt = false;
  std::unique_ptr<TPairsInitializer> GFCommandPairInitializer;
  std::unique_ptr<TPairsInitializer> GFRequestPairInitializer;
  std::deque<TPairsInitializer*> PairsInitializers;
  TSavePos* SavePos1;
};

// The built-in text of the "Any Message" page: one commented example per header form.
extern const char* const AnyMessageExamples;

}  // namespace tidewell
