#include "foundation/ui/ini_save.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QTest>
#include <QTextDocument>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/option_button.h"
#include "foundation/ui/prop_access.h"
#include "foundation/ui/save_pos.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "testsupport/file_events.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

std::optional<std::string> Stored(const std::string& section, const std::string& item) {
  return RegistryReadString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\" + section, item);
}

void Store(const std::string& section, const std::string& item, const std::string& value) {
  std::string error;
  ASSERT_TRUE(
      RegistryWriteString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\" + section, item, value, error))
      << error;
}

template <class T>
T* Make(QWidget* parent, const char* name, const char* genName = nullptr) {
  auto* control = new T(parent);
  control->setObjectName(name);
  if (genName) control->Ini()->SetGenName(genName);
  return control;
}

class IniSaveTest : public test::QtTestCase {
 protected:
  test::SettingsSandbox box;
};

TEST_F(IniSaveTest, ItemNamesComeFromWindowFramesAndNames) {
  QDialog form;
  form.setObjectName("FormOptions");
  auto* group = new QGroupBox(&form);  // containers are not owners
  auto* maxSaved = Make<TEditIni>(group, "EditMaxSavedMessages", "Edit");
  auto* frame = new TFrame(&form);
  frame->setObjectName("FramePGN1");
  auto* enable = Make<TCheckBoxIni>(frame, "CBEnable", "CB");
  auto* outer = new TFrame(&form);
  outer->setObjectName("Outer");
  auto* inner = new TFrame(outer);
  inner->setObjectName("Inner");
  auto* deep = Make<TEditIni>(inner, "EditDepth", "Edit");
  auto* thruster = Make<TEditDoubleIni>(&form, "ValueThruster1Speed", "Value");
  thruster->Ini()->SetSaveName("<(.*[0-9])(.*)><\\1.\\2>");
  auto* edit1 = Make<TEditIni>(&form, "Edit1", "Edit");
  auto* byClass = Make<TEditIni>(&form, "EditIniLimit");  // default generic prefix: the class name without "T"
  auto* fixed = Make<TEditIni>(&form, "EditWhatever");
  fixed->Ini()->SetSaveName("Fixed");
  fixed->Ini()->SetIniSection("Mine");

  struct Case {
    TIniSave* ini;
    const char *section, *item;
  };
  const Case cases[] = {{maxSaved->Ini(), "FormOptions-Params", "MaxSavedMessages"},
                        {enable->Ini(), "FormOptions-Params", "FramePGN1.Enable"},
                        {deep->Ini(), "FormOptions-Params", "Outer.Inner.Depth"},
                        {thruster->Ini(), "FormOptions-Params", "Thruster1.Speed"},
                        {edit1->Ini(), "FormOptions-Params", "Edit1"},
                        {byClass->Ini(), "FormOptions-Params", "Limit"},
                        {fixed->Ini(), "Mine", "Fixed"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.ini->GetSection(), c.section) << c.item;
    EXPECT_EQ(c.ini->GetItem(), c.item);
  }
  EXPECT_EQ(maxSaved->Ini()->GetIniName(), "");

  ComponentsLoaded(&form);
  maxSaved->setText("500");
  enable->setChecked(true);
  thruster->SetValue(2.5);
  EXPECT_EQ(Stored("FormOptions-Params", "MaxSavedMessages"), "500");
  EXPECT_EQ(Stored("FormOptions-Params", "FramePGN1.Enable"), "1");
  EXPECT_EQ(Stored("FormOptions-Params", "Thruster1.Speed"), "2.5");

  TEditIni orphan;  // no window, no owner: not persisted
  EXPECT_EQ(orphan.Ini()->GetSection(), "");
}

TEST_F(IniSaveTest, LoadsOnceSetUpAndWritesOnlyWhatChanged) {
  Store("Form-Params", "Limit", "250");
  QDialog form;
  form.setObjectName("Form");
  auto* limit = Make<TEditIni>(&form, "Limit");
  auto* fresh = Make<TEditIni>(&form, "Fresh");
  limit->setText("100");  // the designed value, set while the window is built: not saved
  fresh->setText("designed");
  EXPECT_EQ(Stored("Form-Params", "Limit"), "250");
  EXPECT_FALSE(limit->Ini()->IsLoaded());

  ComponentsLoaded(&form);
  EXPECT_TRUE(limit->Ini()->IsLoaded());
  EXPECT_EQ(limit->text(), "250");
  EXPECT_FALSE(fresh->Ini()->IsLoaded());
  EXPECT_EQ(Stored("Form-Params", "Fresh"), std::nullopt);

  // A value equal to the one loaded is not written again (the store's copy changed behind our back stays).
  Store("Form-Params", "Limit", "999");
  EXPECT_TRUE(limit->Ini()->Save());
  EXPECT_EQ(Stored("Form-Params", "Limit"), "999");
  // After a load that found nothing the first save writes the value.
  EXPECT_TRUE(fresh->Ini()->Save());
  EXPECT_EQ(Stored("Form-Params", "Fresh"), "designed");
  limit->setText("300");
  EXPECT_EQ(Stored("Form-Params", "Limit"), "300");
}

TEST_F(IniSaveTest, NotPersistedObjectsAreWrittenOnlyIntoAGivenOrder) {
  Store("Form-Params", "Quiet", "stored");
  QDialog form;
  form.setObjectName("Form");
  auto* quiet = Make<TEditIni>(&form, "Quiet");
  quiet->Ini()->SetIniName("-");
  auto* other = Make<TEditIni>(&form, "Other");
  other->Ini()->SetIniSection("-");
  ComponentsLoaded(&form);
  EXPECT_EQ(quiet->text(), "");
  quiet->setText("typed");
  other->setText("x");
  EXPECT_EQ(Stored("Form-Params", "Quiet"), "stored");

  // "Save settings as": every value into the file, even unchanged ones.
  const std::string file = (box.dir / "saved.ini").string();
  GlobalIniReadOrder()->SetValue("t", file + ";");
  SaveAllSettingsTo(&form, "t", true, true);
  EXPECT_EQ(IniReadString(file, "Form-Params", "Quiet"), "typed");
  EXPECT_EQ(IniReadString(file, "-", "Other"), "x");
}

TEST_F(IniSaveTest, CancelRestoresAndOkAcceptsWhenNotSavingAutomatically) {
  Store("Dialog-Params", "Name", "a");
  QDialog form;
  form.setObjectName("Dialog");
  auto* name = Make<TEditIni>(&form, "Name");
  name->Ini()->SetAutoSave(false);
  auto* ok = new TOptionButton(&form);
  ok->SetButtonType(obOK);
  auto* cancel = new TOptionButton(&form);
  cancel->SetButtonType(obCancel);
  EXPECT_EQ(ok->objectName(), "ButtonOK");
  EXPECT_EQ(cancel->text(), "Cancel");
  ComponentsLoaded(&form);
  EXPECT_EQ(name->text(), "a");

  name->setText("b");
  EXPECT_EQ(Stored("Dialog-Params", "Name"), "a");
  cancel->click();
  EXPECT_EQ(name->text(), "a");
  EXPECT_EQ(form.result(), 2);

  name->setText("c");
  ok->click();
  EXPECT_EQ(form.result(), 1);
  EXPECT_EQ(Stored("Dialog-Params", "Name"), "c");
  name->setText("d");
  cancel->click();
  EXPECT_EQ(name->text(), "c");
}

TEST_F(IniSaveTest, WalkersHonourTheOrderFilterAndReload) {
  const std::string file = (box.dir / "x.ini").string();
  GlobalIniReadOrder()->SetValue("X", file + ";");
  QDialog form;
  form.setObjectName("W");
  auto* plain = Make<TEditIni>(&form, "Plain");
  auto* frame = new TFrame(&form);
  frame->setObjectName("Frame");
  auto* inFile = Make<TEditIni>(frame, "InFile");
  for (TEditIni* e : {plain, inFile}) e->Ini()->SetAutoSave(false);
  inFile->Ini()->SetIniName("X");
  ComponentsLoaded(&form);
  plain->setText("p");
  inFile->setText("f");
  SaveAllSettings(&form, "X");
  EXPECT_EQ(IniReadString(file, "W-Params", "Frame.InFile"), "f");
  EXPECT_EQ(Stored("W-Params", "Plain"), std::nullopt);
  plain->setText("q");
  inFile->setText("g");
  RestoreAllSettings(&form, "X");
  EXPECT_EQ(inFile->text(), "f");
  EXPECT_EQ(plain->text(), "q");

  // Values changed in the store are read again; Restore then returns to them.
  std::string error;
  ASSERT_TRUE(IniWriteString(file, "W-Params", "Frame.InFile", "from file", error));
  ReloadAllSettings(&form);
  EXPECT_EQ(inFile->text(), "from file");
  EXPECT_EQ(plain->text(), "q");
  inFile->setText("h");
  plain->setText("r");
  RestoreAllSettings(&form);
  EXPECT_EQ(inFile->text(), "from file");
  EXPECT_EQ(plain->text(), "q");
}

// "Save settings as" another file, then the close: what changed before the save-as still reaches the settings the
// program runs on (the user's own, or the options file of a start with "-options"), so that the next start shows
// it. Once the close wrote it, a later save writes nothing that did not change.
TEST_F(IniSaveTest, SaveAsAnotherFileLeavesTheCloseToWriteTheSettingsInUse) {
  for (const bool onOptionsFile : {false, true}) {
    SCOPED_TRACE(onOptionsFile ? "started with -options" : "the user's own settings");
    const std::filesystem::path boat = box.dir / "boat";
    std::filesystem::create_directories(boat);
    const std::string options = onOptionsFile ? (boat / "options.ini").string() : std::string();
    box.Create();
    SetStartupReadOrders(options);
    WriteSetting("", "Main-Params", "Speed", "1");
    WriteSetting("", "Main-Params", "Name", "old");
    const std::string file = (box.dir / (onOptionsFile ? "saved-o.ini" : "saved.ini")).string();
    {
      QDialog form;
      form.setObjectName("Main");
      auto* speed = Make<TEditDoubleIni>(&form, "Speed");
      auto* name = Make<TEditIni>(&form, "Name");
      speed->Ini()->SetAutoSave(false);  // saved at close, as the main window's value frames
      name->Ini()->SetAutoSave(false);
      ComponentsLoaded(&form);
      ASSERT_EQ(name->text(), "old");
      speed->SetValue(7.25);
      name->setText("new");
      GlobalIniReadOrder()->SetValue("t", file + ";");
      SaveAllSettingsTo(&form, "t", true, false);
      EXPECT_EQ(IniReadString(file, "Main-Params", "Speed"), "7.25");
      EXPECT_EQ(IniReadString(file, "Main-Params", "Name"), "new");
      SaveAllSettingsTo(&form, "", false, true);  // the close
      // The close wrote the name: a later save leaves what another hand stored since.
      WriteSetting("", "Main-Params", "Name", "elsewhere");
      SaveAllSettings(&form);
    }
    box.Create();  // the next start
    SetStartupReadOrders(options);
    EXPECT_EQ(ReadSetting("", "Main-Params", "Speed", "none"), "7.25");
    EXPECT_EQ(ReadSetting("", "Main-Params", "Name", "none"), "elsewhere");
    if (onOptionsFile) EXPECT_EQ(IniReadString(options, "Main-Params", "Speed"), "7.25");
  }
}

// OK in a window of many settings: the user's settings file is rewritten once, holding every value; so is the
// main window's save at close, where each object writes even what it did not change.
TEST_F(IniSaveTest, OkAndTheSaveAtCloseRewriteTheSettingsFileOnce) {
  Store("Many-Params", "Edit0", "loaded");
  QDialog form;
  form.setObjectName("Many");
  std::vector<TEditIni*> edits;
  auto* frame = new TFrame(&form);
  frame->setObjectName("Frame");
  for (int i = 0; i < 60; ++i) {
    edits.push_back(Make<TEditIni>(i % 2 ? static_cast<QWidget*>(frame) : &form, ("Edit" + std::to_string(i)).c_str()));
    edits.back()->Ini()->SetAutoSave(false);
  }
  auto* ok = new TOptionButton(&form);
  ok->SetButtonType(obOK);
  ComponentsLoaded(&form);
  ASSERT_EQ(edits[0]->text(), "loaded");
  for (size_t i = 0; i < edits.size(); ++i) edits[i]->setText(QString("typed %1").arg(i));

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const std::filesystem::path file = box.UserKeyFile();
  test::FolderEvents events(file.parent_path());
  ASSERT_TRUE(events.Watching());
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(events.RenamedOnto(file.filename().string()), 1);
  const nlohmann::json onDisk = nlohmann::json::parse(test::TempDir::Read(file));
  for (size_t i = 0; i < edits.size(); ++i) {
    const std::string item = (i % 2 ? "Frame." : "") + std::string("Edit") + std::to_string(i);
    EXPECT_EQ(onDisk["Many-Params"][item], "typed " + std::to_string(i)) << item;
  }

  for (TEditIni* edit : edits) edit->setText(edit->text() + "!");
  SaveAllSettingsTo(&form, "", true, true);
  EXPECT_EQ(events.RenamedOnto(file.filename().string()), 2);
  EXPECT_EQ(nlohmann::json::parse(test::TempDir::Read(file))["Many-Params"]["Frame.Edit59"], "typed 59!");
}

// The final save of a value (a control hidden or destroyed) writes once: later final saves write nothing until
// it is released (the control shown again). The save at close is the final one, so destroying the windows after
// it writes nothing more; a save that is not final ("Save settings as") releases it. The owner here reports no
// changes of its own, as a value a program sets in code.
TEST_F(IniSaveTest, AFinalSaveWritesOnceUntilReleased) {
  enum TStep { kLastSave, kRelease, kCloseSave, kSaveAs };
  const struct {
    const char* what;
    std::vector<std::tuple<const char*, TStep, const char*>> steps;  // value set first (nullptr: none), stored after
  } cases[] = {
      {"final save, again, released",
       {{"a", kLastSave, "a"}, {"b", kLastSave, "a"}, {nullptr, kRelease, "a"}, {nullptr, kLastSave, "b"}}},
      {"save at close, then the window goes", {{"a", kCloseSave, "a"}, {"b", kLastSave, "a"}}},
      {"save settings as releases", {{"a", kLastSave, "a"}, {"b", kSaveAs, "b"}, {"c", kLastSave, "c"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string item = "Item" + std::to_string(&c - cases);
    QDialog form;
    form.setObjectName("Form");
    auto* edit = new QLineEdit(&form);
    auto* ini = new TIniSave(edit);
    ini->SetPropName("text");
    ini->SetIniSection("S");
    ini->SetSaveName(item);
    ini->SetAutoSave(true);
    int step = 0;
    for (const auto& [value, action, stored] : c.steps) {
      SCOPED_TRACE(step++);
      if (value) edit->setText(value);
      switch (action) {
        case kLastSave:
          ini->DoLastSave();
          break;
        case kRelease:
          ini->ReleaseLastSave();
          break;
        case kCloseSave:
          ini->Save("", false, true);
          break;
        case kSaveAs:
          ini->Save("", false, false);
          break;
      }
      EXPECT_EQ(Stored("S", item), stored);
    }
  }
}

TEST_F(IniSaveTest, PropertiesByExactName) {
  QDialog form;
  auto* edit = Make<TEditIni>(&form, "Edit");
  auto* box = Make<TCheckBoxIni>(&form, "Box");
  edit->setText("hello");
  edit->setProperty("Dynamic", "x");
  EXPECT_EQ(GetPropString(edit, "text", "d"), "hello");
  EXPECT_EQ(edit->Ini()->PropName(), "Text");
  EXPECT_EQ(GetPropString(edit, "Text", "d"), "hello");
  EXPECT_TRUE(SetPropString(edit, "Text", "again"));
  EXPECT_EQ(edit->text(), "again");
  EXPECT_EQ(GetPropString(edit, "TEXT", "d"), "d");
  EXPECT_EQ(GetPropString(edit, "Dynamic", "d"), "d");
  EXPECT_EQ(GetPropString(box, "checked", "d"), "d");  // not a text property
  EXPECT_EQ(GetPropString(nullptr, "text", "d"), "d");
  EXPECT_TRUE(SetPropString(box, "AsString", "1"));
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(SetPropString(box, "asString", "0"));
  EXPECT_FALSE(SetPropString(edit, "Ini", "0"));
  EXPECT_EQ(GetPropObject(edit, "Ini"), edit->Ini());
  EXPECT_EQ(GetPropObject(edit, "ini"), nullptr);
  EXPECT_EQ(GetPropObject(edit, "text"), nullptr);
}

// The settings of the persistence object, the dialog buttons and the position keeper are published: read and
// written by their exact names, as the controls' own properties are.
TEST_F(IniSaveTest, SettingsOfPersistenceObjectsButtonsAndPositionKeepersByName) {
  QDialog form;
  form.setObjectName("Form");
  auto* edit = Make<TEditIni>(&form, "EditLimit", "Edit");
  TIniSave* ini = edit->Ini();
  const struct {
    const char* name;
    const char* value;
    std::function<std::string()> seen;
  } texts[] = {
      {"SaveName", "Fixed", [&] { return ini->SaveName(); }},
      {"IniName", "t", [&] { return ini->IniName(); }},
      {"IniSection", "Mine", [&] { return ini->IniSection(); }},
      {"PropName", "AsString", [&] { return ini->PropName(); }},
      {"GenName", "Ed", [&] { return ini->GenName(); }},
  };
  EXPECT_EQ(GetPropString(ini, "GenName", "none"), "Edit");
  EXPECT_EQ(GetPropString(ini, "PropName", "none"), "Text");
  EXPECT_EQ(GetPropString(ini, "genName", "none"), "none");
  for (const auto& t : texts) {
    SCOPED_TRACE(t.name);
    EXPECT_TRUE(SetPropString(ini, t.name, t.value));
    EXPECT_EQ(t.seen(), t.value);
    EXPECT_EQ(GetPropString(ini, t.name, "none"), t.value);
  }
  // A name set by name is the item name from then on.
  EXPECT_EQ(ini->GetItem(), "Fixed");
  EXPECT_EQ(ini->GetSection(), "Mine");

  auto* ok = new TOptionButton(&form);
  auto* pos = new TSavePos(&form);
  const struct {
    QObject* object;
    const char* name;
    std::function<bool()> seen;
  } flags[] = {
      {ini, "AutoSave", [&] { return ini->AutoSave(); }}, {ok, "ShowReason", [&] { return ok->ShowReason(); }},
      {ok, "CheckAll", [&] { return ok->CheckAll(); }},   {pos, "NoPos", [&] { return pos->NoPos(); }},
      {pos, "NoSize", [&] { return pos->NoSize(); }},     {pos, "Enabled", [&] { return pos->Enabled(); }},
  };
  for (const auto& f : flags) {
    SCOPED_TRACE(f.name);
    for (const bool value : {!f.seen(), f.seen()}) {
      EXPECT_TRUE(f.object->setProperty(f.name, value));
      EXPECT_EQ(f.seen(), value);
      EXPECT_EQ(f.object->property(f.name), QVariant(value));
    }
  }

  EXPECT_EQ(ok->property("ButtonType").value<TOptionButtonType>(), obNone);
  EXPECT_TRUE(ok->setProperty("ButtonType", QVariant::fromValue(obOK)));
  EXPECT_EQ(ok->ButtonType(), obOK);
  EXPECT_EQ(ok->objectName(), "ButtonOK");
  EXPECT_EQ(ok->property("ButtonType").value<TOptionButtonType>(), obOK);
}

// Whether GenName and PropName differ from their defaults: GenName's default for the writer of window
// descriptions is the class name without its first letter, cut to 20 characters. Both can be asked through
// the base of a save object that answers otherwise.
TEST_F(IniSaveTest, GenNameAndPropNameStoredAgainstTheirDefaults) {
  QTextDocument doc;
  QPlainTextDocumentLayout owner(&doc);  // a class name of 24 characters
  const struct {
    const char* genName;  // nullptr: the default
    bool stored;
  } cases[] = {{nullptr, true}, {"PlainTextDocumentLay", false}, {"PlainTextDocumentLayout", true}, {"Other", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.genName ? c.genName : "(default)");
    TIniSave ini(&owner);
    if (c.genName) ini.SetGenName(c.genName);
    EXPECT_EQ(ini.GenNameStored(), c.stored);
  }
  TIniSave ini(&owner);
  EXPECT_FALSE(ini.PropNameStored());
  ini.SetPropName("Text");
  EXPECT_TRUE(ini.PropNameStored());

  struct AlwaysStored : TIniSave {
    using TIniSave::TIniSave;
    bool GenNameStored() const override { return true; }
    bool PropNameStored() const override { return true; }
  };
  AlwaysStored always(&owner);
  always.SetGenName("PlainTextDocumentLay");
  const TIniSave& base = always;
  EXPECT_TRUE(base.GenNameStored());
  EXPECT_TRUE(base.PropNameStored());
}

}  // namespace
}  // namespace tidewell
