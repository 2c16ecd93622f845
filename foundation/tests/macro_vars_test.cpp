/*
 * Checks a list of named text variables and the expansion of orders built from them. An order is
 * split at semicolons; short pieces are expanded letter by letter and long ones by variable name,
 * and the results are expanded again until nothing more fits. List order decides between competing
 * names, a callback reports changes by index, and self-reference must end in a cut-off rather than
 * an endless loop. Variables can also be read from an ini section or completed from the
 * environment.
 */
#include "foundation/macro_vars.h"

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// Builds a chain several levels deep. U gives the letters uimI, the letter u gives %HKCU%, and
// that text in turn holds %COMPANY% and %PROGNAME%, so one order runs through every kind of
// lookup.
TkMacroVarList StoreLike() {
  TkMacroVarList vars;
  for (auto [n, v] : {std::pair{"U", "uimI"},
                      {"u", "%HKCU%;"},
                      {"i", "%LOCALDIR%\\%PROGNAME%.ini|n;"},
                      {"m", "%HKLM%;"},
                      {"I", "%PROGDIR%\\%PROGNAME%.ini;"},
                      {"%COMPANY%", "Morrow"},
                      {"%PROGNAME%", "Tidewell"},
                      {"%HKCU%", "HKEY_CURRENT_USER\\software\\%COMPANY%\\%PROGNAME%"},
                      {"%HKLM%", "HKEY_LOCAL_MACHINE\\software\\%COMPANY%\\%PROGNAME%"},
                      {"%PROGDIR%", "/opt/tw/"},
                      {"%LOCALDIR%", "/home/me"}})
    vars.Add(n, v);
  return vars;
}

TEST(TkMacroVarList, ExpandsAnOrderIntoItsLocations) {
  TkMacroVarList vars = StoreLike();
  // The locations appear in the order of the letters u, i, m, I, and the last semicolon is
  // dropped. The slash at the end of %PROGDIR% stays beside the backslash that follows, so paths
  // are joined as plain text.
  EXPECT_EQ(vars.Change("U"),
            "HKEY_CURRENT_USER\\software\\Morrow\\Tidewell;/home/me\\Tidewell.ini|n;"
            "HKEY_LOCAL_MACHINE\\software\\Morrow\\Tidewell;/opt/tw/\\Tidewell.ini");
  EXPECT_FALSE(vars.ChangeCutOff());
  // Short pieces letter by letter, long pieces by name; unknown letters stay.
  EXPECT_EQ(vars.Change("ab"), "ab");
  EXPECT_EQ(vars.Change("xu"), "xHKEY_CURRENT_USER\\software\\Morrow\\Tidewell");
  EXPECT_EQ(vars.Change("%X%;"), "%X%");  // three characters: read letter by letter
  EXPECT_EQ(vars.Change("/data/%COMPANY%.ini;;"), "/data/Morrow.ini");
  EXPECT_EQ(vars.Change("uimI-long"), "uimI-long");
}

TEST(TkMacroVarList, TheFirstVariableInListOrderWinsAtAPosition) {
  TkMacroVarList vars;
  vars.Add("%A", "first");
  vars.Add("%AB", "second");
  // Both names match at the same place, but %A was added first and wins over the longer one, which
  // leaves the B behind.
  EXPECT_EQ(vars.Change("xx%ABxx"), "xxfirstBxx");
  // The limit shuts out names of up to that length: %A has two characters, %AB has three.
  vars.FShortVarLenLimit = 2;  // "%A" no longer takes part
  EXPECT_EQ(vars.Change("xx%ABxx"), "xxsecondxx");
}

TEST(TkMacroVarList, NamesAreExactAndChangesAreReported) {
  TkMacroVarList vars;
  std::vector<int> fired;
  vars.FOnMacroChange = [&](TkMacroVarList&, int i) { fired.push_back(i); };
  vars.Add("a", "1");
  vars.Add("A", "2");
  EXPECT_EQ(vars.GetValue("a"), "1");
  EXPECT_EQ(vars.GetValue("A"), "2");
  vars.SetValue("a", "1");  // same value: nothing
  vars.SetValue("a", "3");
  vars.Add(std::make_unique<TkStringMacroVar>("A", "2"));  // replaced, same value: nothing
  vars.Add(std::make_unique<TkStringMacroVar>("b", ""));   // new, equal to FDef: nothing
  vars.Add(std::make_unique<TkStringMacroVar>("c", "x"));
  // The entries are the first Add of a and of A at 0 and 1, the change of a to 3 at 0, and the new
  // c at 3. The silent b still takes index 2.
  EXPECT_EQ(fired, (std::vector<int>{0, 1, 0, 3}));
  EXPECT_EQ(vars.Count(), 4);
  vars.FDef = std::string(1, '?');
  EXPECT_EQ(vars.GetValue("missing"), "?");
  EXPECT_EQ(vars.GetValueI(99), "?");
  // Deleting moves the later variables down by one, so A is now at 0, and the deletion is reported
  // with index -1.
  vars.Delete("a");
  EXPECT_EQ(vars.IndexOf("a"), -1);
  EXPECT_EQ(vars.GetName(0), "A");
  EXPECT_EQ(fired.back(), -1);
}

TEST(TkMacroVarList, ReadsMacrosFromAnIniSection) {
  test::TempDir dir;
  // One quote of either kind in front of a name is dropped, but a quote at its end and quotes in
  // the value stay. The section name is found regardless of case.
  auto file = dir.Write("kini.ini", "[Vars]\n\"%COMPANY%=Acme\n'U=uI\nX\"=quoted \"tail\"\n[Other]\nY=1\n");
  TkMacroVarList vars;
  vars.ReadMacros(file, "vars");
  EXPECT_EQ(vars.GetValue("%COMPANY%"), "Acme");
  EXPECT_EQ(vars.GetValue("U"), "uI");
  EXPECT_EQ(vars.GetValue("X\""), "quoted \"tail\"");
  EXPECT_EQ(vars.IndexOf("Y"), -1);
}

TEST(TkMacroVarList, AVariableThatNamesItselfIsCutOff) {
  struct Case {
    const char *name, *value, *order;
  };
  // The second and fourth values double with every round, so a limit on rounds alone would still
  // allow enormous text.
  const Case cases[] = {{"U", "uU", "U"},
                        {"%LOOP%", "%LOOP%;%LOOP%", "%LOOP%;"},
                        {"%LOOP%", "a%LOOP%b", "%LOOP%;"},
                        {"%LOOP%", "%LOOP%%LOOP%", "%LOOP%;"}};
  for (const Case& c : cases) {
    TkMacroVarList vars = StoreLike();
    vars.Add(c.name, c.value);
    std::string out = vars.Change(c.order);
    EXPECT_TRUE(vars.ChangeCutOff()) << c.value;
    // No half-expanded reference may be left in the result after the cut-off.
    EXPECT_EQ(out.find('%'), std::string::npos) << c.value << ": " << out.substr(0, 60);
  }
}

TEST(TkMacroVarList, ChangeAllExpandsTheEnvironmentToo) {
  ::setenv("TW_MACRO_TEST", "env", 1);
  TkMacroVarList vars;
  vars.Add("%ENVX%", "%TW_MACRO_TEST%/x");
  EXPECT_EQ(vars.ChangeAll("%ENVX%;"), "env/x");
  std::vector<std::string> lines{"%ENVX%;", "plain"};
  vars.Change(lines);
  // Change knows only the list's own variables, so the environment name stays in the text, where
  // ChangeAll above replaced it.
  EXPECT_EQ(lines, (std::vector<std::string>{"%TW_MACRO_TEST%/x", "plain"}));
}

}  // namespace
}  // namespace tidewell
