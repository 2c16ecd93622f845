/*
 * Builds a dialog from number edits, text edits, check boxes and four pick lists, and moves a
 * TN2kDeviceEditValues into them and back out. Number edits hold the truth: a typed number selects
 * the matching list row, and a picked row writes its code into the edit. RunFunction drives one
 * editing session: ShowValues, the modal loop, then Values; OK passes through FormCloseQuery
 * first. Class and function are tied together, since the function list is rebuilt from the class
 * number. FShown carries the values last shown, and Values starts from that copy.
 */
#include "node/ui/form_nmea2000_device.h"

#include "definitions/n2k_enum_tables.h"
#include "foundation/ui/edit_double.h"
#include "node/ui/ui_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tidewell {

namespace {

QString DeviceQ(const std::string& s) {
  return QString::fromStdString(s);
}

// Replaces the rows without emitting signals. A combo box selects its first row by itself when
// rows are added to an empty list, so the index is put back to -1; otherwise the list would name a
// code that the edit does not hold.
void Fill(QComboBox* cb, const std::vector<std::string>& rows) {
  const QSignalBlocker block(cb);
  cb->clear();
  for (const auto& r : rows) cb->addItem(DeviceQ(r));
  cb->setCurrentIndex(-1);
}

// The list loses its selection, then selects the first row of the number.
void SelectItemByCode(QComboBox* cb, int code) {
  const QSignalBlocker block(cb);
  std::vector<std::string> rows;
  for (int i = 0; i < cb->count(); ++i) rows.push_back(cb->itemText(i).toStdString());
  cb->setCurrentIndex(-1);
  // The qualification is needed: an unqualified call here would find just this function, which
  // hides the one of the same name in the enclosing namespace that searches plain strings.
  cb->setCurrentIndex(tidewell::SelectItemByCode(rows, code));
}

// The chosen row's code (the number before its first ',') into the edit; a row without one changes nothing.
void ListRowToEdit(const QComboBox* cb, TEditDouble* edit) {
  const int code = CodeOfListRow(cb->currentText().toStdString());
  if (code >= 0) edit->SetValue(code);
}

// The edit's value rounded to a whole number, held to lo..hi: the most the device's field can store (a value
// typed beyond it would otherwise wrap around into another one).
int32_t WholeValue(const TEditDouble* edit, double lo, double hi) {
  // Halves round away from zero, so 2.5 gives 3. Rounding comes before the clamp: with 0..7, 7.6
  // becomes 8 and then 7.
  const double v = std::round(edit->Value());
  // NaN is tested first because clamp would pass it through, and casting NaN to an integer is
  // undefined. The callers' bounds must themselves fit in int32_t for the same reason.
  return static_cast<int32_t>(std::isnan(v) ? lo : std::clamp(v, lo, hi));
}

// Bounds for values that have no narrower limit here. Both are exact as doubles, so the cast after
// clamping cannot overflow.
constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

}  // namespace

// The order matters: all controls exist before a handler is attached, because
// EditDeviceClassOrFunctionChange reads two edits and two lists. The pick lists are filled before
// the first ShowValues, which selects rows in them.
TFormNMEA2000Device::TFormNMEA2000Device(QWidget* parent) : QDialog(parent) {
  setObjectName("FormNMEA2000Device");
  setWindowTitle("NMEA2000 device");
  auto* grid = new QGridLayout(this);
  // Makes a captioned box in one grid cell and returns its form layout. The controls are created
  // as children of the dialog and move into the box when they are added to its layout; Qt's parent
  // ownership deletes them.
  auto group = [&](const char* caption, int row, int col) {
    auto* g = new QGroupBox(caption, this);
    auto* f = new QFormLayout(g);
    grid->addWidget(g, row, col);
    return f;
  };
  auto text = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  // The range given here drives the edit's check and is separate from the limits in Values. The
  // two differ on purpose-neutral terms for some fields: the manufacturer code is checked against
  // 2046 but can be returned as 2047.
  auto number = [this](const char* name, int min, int max) {
    auto* e = new TEditDouble(this);
    e->setObjectName(name);
    e->SetDesim(0);
    e->Check()->SetMin(min);
    e->Check()->SetMax(max);
    return e;
  };
  auto check = [this](const char* caption, const char* name) {
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(name);
    return c;
  };
  auto list = [this](const char* name) {
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setMinimumWidth(240);
    return c;
  };

  QFormLayout* p = group("Product information", 0, 0);
  p->addRow("SW code", EditSwCode = text("EditSwCode"));
  p->addRow("ModelID", EditModelID = text("EditModelID"));
  p->addRow("ProductCode", EditProductCode = number("EditProductCode", 0, 65534));
  p->addRow("Model Serial Code", EditModelSerialCode = text("EditModelSerialCode"));
  p->addRow("Model version", EditModelVersion = text("EditModelVersion"));
  p->addRow("N2k version", EditN2kVersion = number("EditN2kVersion", 0, 10000));
  p->addRow("Certification level", EditCertificationLevel = number("EditCertificationLevel", 0, 10000));
  p->addRow("Load equivalency", EditLoadEquivalency = number("EditLoadEquivalency", 0, 252));

  QFormLayout* d = group("Device information", 0, 1);
  d->addRow("Industry group", EditIndustryGroup = number("EditIndustryGroup", 0, 7));
  d->addRow("", ComboBoxIndustryGroups = list("ComboBoxIndustryGroups"));
  d->addRow("Manufacturer code", EditManufacturerCode = number("EditManufacturerCode", 0, 2046));
  d->addRow("", ComboBoxManufacturers = list("ComboBoxManufacturers"));
  d->addRow("Device function", EditDeviceFunction = number("EditDeviceFunction", 0, 252));
  d->addRow("", ComboBoxFunctionCodes = list("ComboBoxFunctionCodes"));
  d->addRow("Device class", EditDeviceClass = number("EditDeviceClass", 0, 252));
  d->addRow("", ComboBoxClassCodes = list("ComboBoxClassCodes"));
  d->addRow("Unique number", EditUniqueNumber = number("EditUniqueNumber", 0, 2097150));
  d->addRow("Device instance lower", EditDeviceInstanceLower = number("EditDeviceInstanceLower", 0, 7));
  d->addRow("Device instance upper", EditDeviceInstanceUpper = number("EditDeviceInstanceUpper", 0, 31));
  d->addRow("System instance", EditSystemInstance = number("EditSystemInstance", 0, 14));

  QFormLayout* b = group("NMEA2000 bus", 1, 0);
  b->addRow("Default priority", EditDefaultPriority = number("EditDefaultPriority", 0, 7));
  b->addRow("Initial source", EditSource = number("EditSource", 0, 253));
  b->addRow("", CBEnabled = check("Enabled", "CBEnabled"));
  // Here the check box itself stands in the label column, with its period edit beside it.
  b->addRow(CBSendDeviceInfo = check("Send device information periodically, period", "CBSendDeviceInfo"),
            EditSendDeviceInfoPeriod = number("EditSendDeviceInfoPeriod", 0, 7));
  b->addRow("", CBSendConfigurationInfo =
                    check("Send configuration information periodically", "CBSendConfigurationInfo"));
  b->addRow("Request response", CBResponseRequests = check("Requests", "CBResponseRequests"));
  b->addRow("", CBAddressClaim = check("Address claim", "CBAddressClaim"));
  b->addRow("", CBSendHeartbeat = check("Send heartbeat periodically (60 sec. period)", "CBSendHeartbeat"));

  QFormLayout* c = group("Configuration information", 1, 1);
  c->addRow("ManufacturerInformation", EditManufacturerInformation = text("EditManufacturerInformation"));
  c->addRow("InstallationDescription1", EditInstallationDescription1 = text("EditInstallationDescription1"));
  c->addRow("InstallationDescription2", EditInstallationDescription2 = text("EditInstallationDescription2"));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  grid->addWidget(buttons, 2, 0, 1, 2);
  // A refused check leaves the dialog open with everything typed still in place.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (FormCloseQuery()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  EditDeviceClass->OnChange = [this](TEditDouble&) { EditDeviceClassOrFunctionChange(); };
  EditDeviceFunction->OnChange = [this](TEditDouble&) { EditDeviceClassOrFunctionChange(); };
  for (TEditDouble* e : {EditIndustryGroup, EditDeviceInstanceLower, EditDeviceInstanceUpper, EditSystemInstance})
    e->OnChange = [this](TEditDouble&) { EditIndustryGroupChange(); };
  EditManufacturerCode->OnChange = [this](TEditDouble&) { EditManufacturerCodeChange(); };
  // The activated signal comes from a choice by the user, not from setCurrentIndex. Selecting a
  // row to match an edit therefore cannot come back here and write to the edit again.
  connect(ComboBoxClassCodes, &QComboBox::activated, this, &TFormNMEA2000Device::ComboBoxClassCodesChange);
  connect(ComboBoxFunctionCodes, &QComboBox::activated, this, &TFormNMEA2000Device::ComboBoxFunctionCodesChange);
  connect(ComboBoxIndustryGroups, &QComboBox::activated, this, &TFormNMEA2000Device::ComboBoxIndustryGroupsChange);
  connect(ComboBoxManufacturers, &QComboBox::activated, this, &TFormNMEA2000Device::ComboBoxManufacturersChange);

  FillEnumDescriptions();
  FillLists();
  // Starts from default values, so FShown, the edits and the selected rows agree before a device
  // is shown.
  ShowValues(TN2kDeviceEditValues{});
}

// The function list is left out, because its rows depend on the device class;
// EditDeviceClassOrFunctionChange fills it.
void TFormNMEA2000Device::FillLists() {
  std::vector<std::string> rows;
  ListManufacturerCodes(rows);
  Fill(ComboBoxManufacturers, rows);
  rows.clear();
  ListIndustryGroups(rows);
  Fill(ComboBoxIndustryGroups, rows);
  ListDeviceClasses(rows);
  Fill(ComboBoxClassCodes, rows);
}

// Brings both lists into line with the two numbers. The function number is not altered when the
// class changes, even if the new class does not list it.
void TFormNMEA2000Device::EditDeviceClassOrFunctionChange() {
  // The bounds lie one step outside a byte so that a bad number stays recognisable: 300 becomes
  // 256 and fails the test below, whereas a direct cast of 256 to uint8_t would give class 0.
  const int cls = WholeValue(EditDeviceClass, -1, 256);
  SelectItemByCode(ComboBoxClassCodes, cls);
  std::vector<std::string> functions;
  // A number no class has has no functions either.
  if (cls >= 0 && cls <= 255) ListDeviceFunctions(static_cast<uint8_t>(cls), functions);
  Fill(ComboBoxFunctionCodes, functions);
  // Must follow Fill, which has just removed the selection.
  SelectItemByCode(ComboBoxFunctionCodes, WholeValue(EditDeviceFunction, -1, 256));
}

void TFormNMEA2000Device::ComboBoxClassCodesChange() {
  const int code = CodeOfListRow(ComboBoxClassCodes->currentText().toStdString());
  if (code >= 0) EditDeviceClass->SetValue(code);
  // Called even when the row had no code: the edit is then unchanged, and the class list goes back
  // to the row of the number it holds.
  EditDeviceClassOrFunctionChange();
}

void TFormNMEA2000Device::ComboBoxFunctionCodesChange() {
  ListRowToEdit(ComboBoxFunctionCodes, EditDeviceFunction);
}

void TFormNMEA2000Device::ComboBoxIndustryGroupsChange() {
  ListRowToEdit(ComboBoxIndustryGroups, EditIndustryGroup);
}

void TFormNMEA2000Device::ComboBoxManufacturersChange() {
  ListRowToEdit(ComboBoxManufacturers, EditManufacturerCode);
}

void TFormNMEA2000Device::EditIndustryGroupChange() {
  // Bounding the number keeps the conversion to int defined; 70000, for example, is looked up as
  // 65536.
  SelectItemByCode(ComboBoxIndustryGroups, WholeValue(EditIndustryGroup, -1, 65536));
}

void TFormNMEA2000Device::EditManufacturerCodeChange() {
  SelectItemByCode(ComboBoxManufacturers, WholeValue(EditManufacturerCode, -1, 65536));
}

void TFormNMEA2000Device::ShowValues(const TN2kDeviceEditValues& v) {
  // Keeps the whole structure, so a member that Values does not overwrite comes back as it was
  // given.
  FShown = v;
  EditSwCode->setText(DeviceQ(v.SwCode));
  EditModelID->setText(DeviceQ(v.ModelID));
  EditProductCode->SetValue(v.ProductCode);
  EditModelSerialCode->setText(DeviceQ(v.ModelSerialCode));
  EditModelVersion->setText(DeviceQ(v.ModelVersion));
  EditN2kVersion->SetValue(v.N2kVersion);
  EditCertificationLevel->SetValue(v.CertificationLevel);
  EditLoadEquivalency->SetValue(v.LoadEquivalency);
  EditIndustryGroup->SetValue(v.IndustryGroup);
  EditManufacturerCode->SetValue(v.ManufacturerCode);
  EditDeviceClass->SetValue(v.DeviceClass);
  EditDeviceFunction->SetValue(v.DeviceFunction);
  EditUniqueNumber->SetValue(v.UniqueNumber);
  EditDeviceInstanceLower->SetValue(v.DeviceInstanceLower);
  EditDeviceInstanceUpper->SetValue(v.DeviceInstanceUpper);
  EditSystemInstance->SetValue(v.SystemInstance);
  EditDefaultPriority->SetValue(v.DefaultPriority);
  EditSource->SetValue(v.Source);
  CBEnabled->setChecked(v.Enabled);
  CBSendDeviceInfo->setChecked(v.SendDeviceInfo);
  EditSendDeviceInfoPeriod->SetValue(v.SendDeviceInfoPeriod);
  CBSendConfigurationInfo->setChecked(v.SendConfigurationInfo);
  CBResponseRequests->setChecked(v.ResponseRequests);
  CBAddressClaim->setChecked(v.AddressClaim);
  CBSendHeartbeat->setChecked(v.SendHeartbeat);
  EditManufacturerInformation->setText(DeviceQ(v.ManufacturerInformation));
  EditInstallationDescription1->setText(DeviceQ(v.InstallationDescription1));
  EditInstallationDescription2->setText(DeviceQ(v.InstallationDescription2));
  // Repeated once all edits are set. Class and function are written one after the other, so a
  // change handler running in between could have paired the new class with the old function.
  EditDeviceClassOrFunctionChange();
  EditIndustryGroupChange();
  EditManufacturerCodeChange();
}

TN2kDeviceEditValues TFormNMEA2000Device::Values() const {
  TN2kDeviceEditValues v = FShown;
  v.SwCode = EditSwCode->text().toStdString();
  v.ModelID = EditModelID->text().toStdString();
  // Bounded by int32_t alone, so a number outside the edit's range, such as 70000, is returned as
  // it stands.
  v.ProductCode = WholeValue(EditProductCode, kInt32Min, kInt32Max);
  v.ModelSerialCode = EditModelSerialCode->text().toStdString();
  v.ModelVersion = EditModelVersion->text().toStdString();
  v.N2kVersion = WholeValue(EditN2kVersion, kInt32Min, kInt32Max);
  v.CertificationLevel = WholeValue(EditCertificationLevel, kInt32Min, kInt32Max);
  v.LoadEquivalency = WholeValue(EditLoadEquivalency, kInt32Min, kInt32Max);
  // From here many limits are the largest value of a bit field: 7 for 3 bits, 2047 for 11, 2097151
  // for 21. A manufacturer code of 3000 is returned as 2047; cut to 11 bits it would turn into
  // 952, another code.
  v.IndustryGroup = WholeValue(EditIndustryGroup, 0, 7);
  v.ManufacturerCode = WholeValue(EditManufacturerCode, 0, 2047);
  v.DeviceFunction = WholeValue(EditDeviceFunction, 0, 255);
  v.DeviceClass = WholeValue(EditDeviceClass, 0, 127);
  v.UniqueNumber = WholeValue(EditUniqueNumber, 0, 2097151);
  v.DeviceInstanceLower = WholeValue(EditDeviceInstanceLower, 0, 7);
  v.DeviceInstanceUpper = WholeValue(EditDeviceInstanceUpper, 0, 31);
  v.SystemInstance = WholeValue(EditSystemInstance, 0, 15);
  v.DefaultPriority = WholeValue(EditDefaultPriority, 0, 7);
  v.Source = WholeValue(EditSource, 0, 255);
  v.Enabled = CBEnabled->isChecked();
  v.SendDeviceInfo = CBSendDeviceInfo->isChecked();
  v.SendDeviceInfoPeriod = WholeValue(EditSendDeviceInfoPeriod, kInt32Min, kInt32Max);
  v.SendConfigurationInfo = CBSendConfigurationInfo->isChecked();
  v.ResponseRequests = CBResponseRequests->isChecked();
  v.AddressClaim = CBAddressClaim->isChecked();
  v.SendHeartbeat = CBSendHeartbeat->isChecked();
  v.ManufacturerInformation = EditManufacturerInformation->text().toStdString();
  v.InstallationDescription1 = EditInstallationDescription1->text().toStdString();
  v.InstallationDescription2 = EditInstallationDescription2->text().toStdString();
  return v;
}

// The check sees what Values returns, with its limits already applied, so the question concerns
// the numbers that would be stored. OnCheckDeviceOK and CurrentDevice must be set before the
// dialog runs. An empty question means there is nothing to ask.
bool TFormNMEA2000Device::FormCloseQuery() {
  const std::string question = CheckBeforeClose(OnCheckDeviceOK, CurrentDevice, Values());
  // The check failed: an error the user may override, so it carries the warning sign.
  return question.empty() || YesNoBox(question, true);
}

TN2kDeviceEditor::TRunDialog TFormNMEA2000Device::RunFunction() {
  // The returned function holds a plain pointer to this dialog and must not be called after the
  // dialog is destroyed.
  return [this](TN2kDeviceEditValues& v) {
    ShowValues(v);
    // Blocks until the dialog closes. The result has to be used to tell OK from Cancel, since v is
    // overwritten either way.
    const bool ok = exec() == QDialog::Accepted;
    // Cancel leaves the device alone, but what was typed stays in the dialog: the next Add shows it.
    v = Values();
    return ok;
  };
}

}  // namespace tidewell
