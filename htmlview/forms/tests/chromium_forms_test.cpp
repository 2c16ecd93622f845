// Headless Chromium judges what our forms submit: each page's forms are read by the browser as
// [...new FormData(form)] and by us through SubmitTheForm (no button pressed); the name/value pairs must be
// the same, in the same order. The browser starts once for all pages.
//
// Known differences, left out of the pages:
// - image inputs submit their click position only after a click (FormData has no submitter here);
// - a text area's line breaks are CR LF in our submission, LF in FormData (compared with CR LF as LF);
// - a list box (size above 1, single choice) without a selected option submits its first option here;
// - a control without a name submits "=value" here and nothing in the browser;
// - an option without text is " " here and "" in the browser;
// - file inputs submit the typed path here and a file object in the browser.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/forms/form_document_builder.h"
#include "htmlview/forms/forms.h"
#include "htmlview/parser/html_parser.h"
#include "testsupport/chromium_probe.h"
#include "testsupport/peer_skip.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace {

using json = nlohmann::json;

struct Page {
  std::string name, body;
};

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = {
      {"text", "<form><input name=a value=\"one two\"><input type=text name=b><input name=c value=3></form>"},
      {"password", "<form><input type=password name=p value=secret><input type=PASSWORD name=q></form>"},
      {"unknown_type", "<form><input type=colourful name=u value=x><input type=TEXT name=t value=y></form>"},
      {"checkbox_value", "<form><input type=checkbox name=c value=yes checked><input type=checkbox name=d value=no>"
                         "</form>"},
      {"checkbox_on", "<form><input type=checkbox name=c checked><input type=checkbox name=c checked value=2></form>"},
      {"radios", "<form><input type=radio name=r value=1 checked><input type=radio name=r value=2>"
                 "<input type=radio name=s value=a><input type=radio name=s value=b checked></form>"},
      {"radios_two_checked", "<form><input type=radio name=r value=1 checked><input type=radio name=r value=2 checked>"
                             "<input type=radio name=r value=3></form>"},
      {"radios_none", "<form><input type=radio name=r value=1><input type=radio name=r value=2></form>"},
      {"select_single", "<form><select name=s><option value=1>One<option selected value=2>Two</select></form>"},
      {"select_default", "<form><select name=s><option>first<option>second</select></form>"},
      {"select_last_selected", "<form><select name=s><option selected>a<option selected>b<option>c</select></form>"},
      {"select_multiple", "<form><select name=m multiple><option selected>a<option>b<option selected value=C>c"
                          "</select></form>"},
      {"select_multiple_none", "<form><select name=m multiple><option>a<option>b</select><input name=z></form>"},
      {"options_without_value", "<form><select name=s><option> spaced text <option selected>chosen</select></form>"},
      {"textarea", "<form><textarea name=t>line one\nline two</textarea><textarea name=e></textarea></form>"},
      {"disabled", "<form><input name=a value=1 disabled><input name=b value=2><select name=s disabled><option>x"
                   "</select><input type=checkbox name=c checked disabled><textarea name=t disabled>x</textarea>"
                   "</form>"},
      {"hidden", "<form><input type=hidden name=h value=v><input type=hidden name=h value=w><input name=a></form>"},
      {"buttons", "<form><input type=submit name=go value=Go><input type=reset name=r><input type=button name=b "
                  "value=B><input name=a value=1></form>"},
      {"two_forms", "<form><input name=a value=1></form><p>between</p><form><input name=b value=2>"
                    "<input type=checkbox name=c checked value=on></form>"},
      {"entities", "<form><input name=\"n&amp;m\" value=\"a&lt;b\"><input name=e value=\"&#233;t&eacute;\"></form>"},
      {"not_displayed", "<form><input name=a value=1 style='display:none'><span style='display:none'><input name=b "
                        "value=2><select name=s><option>x</select></span><div style='display:none'><input "
                        "type=checkbox name=c checked><textarea name=t>ta</textarea></div><input name=z value=3>"
                        "</form>"},
      {"mixed_order", "<form><input type=hidden name=h value=0><select name=s><option>x</select>"
                      "<input type=checkbox name=c checked><textarea name=t>ta</textarea><input name=e value=ed>"
                      "</form>"},
  };
  return pages;
}

std::string Doc(const Page& p) {
  return "<!DOCTYPE HTML><html><head><meta charset=\"utf-8\"></head><body>" + p.body + "</body></html>";
}

class ChromiumForms : public test::DocTest {
 protected:
  static void SetUpTestSuite() {
    test::DocTest::SetUpTestSuite();
    static tidewell::test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> frames;
    for (const Page& p : Pages()) frames.emplace_back(p.name, Doc(p));
    Result = new tidewell::test::ChromiumProbeResult(
        tidewell::test::RunChromiumProbe(frames, dir.Path().string(), "htmlview/forms/tests/data/form_data_probe.js"));
    if (Result->Started) Data = new json(json::parse(Result->Json, nullptr, false));
  }
  void SetUp() override {
    test::DocTest::SetUp();
    if (!Result->Started) {
      TW_PEER_MISSING() << "headless Chromium did not run: " << Result->Error;
    }
    ASSERT_TRUE(Data && !Data->is_discarded()) << "unreadable result: " << Result->Json.substr(0, 400);
  }
  // Our submissions of every form of the page, each as name/value pairs.
  std::vector<std::vector<std::pair<std::string, std::string>>> Ours(const Page& p) {
    test::DocTest::SetUp();
    const std::string html = Doc(p);
    auto buffer = TBuffer::CreateFromText(std::u16string(html.begin(), html.end()), 1252, u"t.htm");
    THtmlParser parser(*buffer);
    TDocumentFormBuilder builder(*doc);
    parser.FormBuilder = &builder;
    parser.ParseHtml(*doc);
    std::vector<std::u16string> last;
    doc->Forms->SubmitForm = [&](const std::u16string&, const std::u16string&, const std::u16string&,
                                 const std::u16string&, std::vector<std::u16string> r) { last = std::move(r); };
    std::vector<std::vector<std::pair<std::string, std::string>>> out;
    for (auto& f : doc->Forms->HtmlFormList) {
      last.clear();
      f->SubmitTheForm(u"");
      std::vector<std::pair<std::string, std::string>> pairs;
      for (const auto& s : last) {
        std::string u = test::Utf8(s);
        for (size_t k; (k = u.find("\r\n")) != std::string::npos;) u.replace(k, 2, "\n");
        const size_t eq = u.find('=');
        pairs.emplace_back(u.substr(0, eq), u.substr(eq + 1));
      }
      out.push_back(pairs);
    }
    return out;
  }
  static inline tidewell::test::ChromiumProbeResult* Result = nullptr;
  static inline json* Data = nullptr;
};

TEST_F(ChromiumForms, SubmissionsMatchFormData) {
  int compared = 0;
  for (const Page& p : Pages()) {
    SCOPED_TRACE(p.name + ": " + p.body);
    ASSERT_TRUE(Data->contains(p.name));
    const json& theirs = (*Data)[p.name];
    const auto ours = Ours(p);
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t f = 0; f < ours.size(); ++f) {
      std::vector<std::pair<std::string, std::string>> t;
      for (const auto& e : theirs[f]) t.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
      EXPECT_EQ(ours[f], t) << "form " << f;
      ++compared;
    }
  }
  EXPECT_GE(compared, 22);
}

}  // namespace
}  // namespace tidewell::htmlview
