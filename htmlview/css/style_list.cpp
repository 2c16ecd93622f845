/*
 * Keeps style rules under their selector texts and merges the ones that apply into an element's
 * property set. Initialize fills the list with built-in rules and AddModifyProp changes single
 * properties. Combine then runs the cascade for one element: it splits the class list,
 * CombineForClasses looks up the possible selector keys from general to specific, and MergeRule
 * lays the found values over each other. Ancestors and "inherit" are read from the property stack,
 * so an element's parents must be combined before it. A link also gets fonts for its four states,
 * made with temporary entries on that stack.
 */
#include "htmlview/css/style_list.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "htmlview/css/css_text.h"
#include "htmlview/parser/vocabulary.h"

namespace tidewell::htmlview {

using namespace css;

namespace {

TPropValue Str(std::u16string_view s) {
  return std::u16string(s);
}
TPropValue Int(int64_t v) {
  return v;
}

// A compound of a contextual key: element name, classes (dotted), id, pseudo-class; Child: the compound
// written before it in the key must be its direct child.
struct TCompound {
  std::u16string Tag, Class, ID, Pseudo;
  bool ChildOfNext = false;
};

// Cuts the parts off from the end, so a key must be written as tag, classes, id, pseudo-class:
// "li.a.b#x:hover" gives Pseudo "hover", then ID "x", then Class "a.b", and leaves "li" as Tag.
// Cutting at '#' first would put "x:hover" into the ID.
TCompound SplitCompound(std::u16string s) {
  TCompound c;
  if (const size_t p = s.find(u':'); p != std::u16string::npos) {
    c.Pseudo = s.substr(p + 1);
    s.erase(p);
  }
  if (const size_t p = s.find(u'#'); p != std::u16string::npos) {
    c.ID = s.substr(p + 1);
    s.erase(p);
  }
  if (const size_t p = s.find(u'.'); p != std::u16string::npos) {
    c.Class = s.substr(p + 1);
    s.erase(p);
  }
  // The universal selector between two compounds: any element.
  if (s != u"*") c.Tag = s;
  return c;
}

// Splits a contextual key at its spaces: the subject first, then its ancestors going outwards.
// Runs of spaces make no empty parts, and at most 20 parts are taken.
std::vector<TCompound> SplitRuleKey(std::u16string_view key) {
  std::vector<std::u16string> parts;
  size_t i = 0;
  while (i < key.size() && parts.size() < 20) {
    while (i < key.size() && key[i] == u' ') ++i;
    size_t j = i;
    while (j < key.size() && key[j] != u' ') ++j;
    if (j > i) parts.emplace_back(key.substr(i, j - i));
    i = j;
  }
  // The second part starts with digits that sort the key among the rules of the same subject. They
  // must go before matching: "p 11pre" gives the compounds "p" and "pre".
  if (parts.size() >= 2) {
    size_t d = 0;
    while (d < parts[1].size() && parts[1][d] >= u'0' && parts[1][d] <= u'9') ++d;
    parts[1].erase(0, d);
  }
  std::vector<TCompound> result;
  for (size_t k = 0; k < parts.size(); ++k) {
    std::u16string p = parts[k];
    bool child = false;
    // A ">" belongs to an outer compound but is recorded on the one before it, because
    // MatchAncestors reads comps[cur - 1] while it looks for comps[cur].
    if (k > 0 && p.find(u'>') != std::u16string::npos) {
      child = true;
      std::erase(p, u'>');
    }
    result.push_back(SplitCompound(p));
    if (child) result[k - 1].ChildOfNext = true;
  }
  return result;
}

// Whether each name in the dotted list `wanted` is also in `have`, in whatever order: "a.b" is
// contained in "b.c.a". Whole names are compared, so "a" is not found in "ab". Empty names in
// `wanted` are skipped, so an empty list is contained in any other.
bool ClassesContained(std::u16string_view wanted, std::u16string_view have) {
  auto hasName = [&](std::u16string_view n) {
    size_t i = 0;
    while (i <= have.size()) {
      size_t j = have.find(u'.', i);
      if (j == std::u16string_view::npos) j = have.size();
      if (have.substr(i, j - i) == n) return true;
      i = j + 1;
    }
    return false;
  };
  size_t i = 0;
  while (i <= wanted.size()) {
    size_t j = wanted.find(u'.', i);
    if (j == std::u16string_view::npos) j = wanted.size();
    if (j > i && !hasName(wanted.substr(i, j - i))) return false;
    i = j + 1;
  }
  return true;
}

bool EmptyOrEqual(const std::u16string& a, std::u16string_view b) {
  return a.empty() || a == b;
}

// An ancestor of the element being combined, as contextual rules see it.
struct TAncestor {
  // Views into the strings of the stack entries, so a list of these must not outlive the entries
  // or a change to their names.
  std::u16string_view Tag, Class, ID, Pseudo;
};

bool CompoundMatches(const TCompound& c, const TAncestor& a) {
  return EmptyOrEqual(c.Tag, a.Tag) && EmptyOrEqual(c.ID, a.ID) && EmptyOrEqual(c.Pseudo, a.Pseudo) &&
         (c.Class.empty() || c.Class == a.Class || ClassesContained(c.Class, a.Class));
}

// Whether compounds cur.. of a contextual key match the ancestors from `from` on (nearest first). A child
// combinator ties compound cur to the very next ancestor; a descendant combinator lets it be any farther one,
// and when the rest of the key fails from the nearest candidate the walk tries the next: "div > ul li" styles
// the item of a list nested in another, whose nearest ul is inside an li. `failed` remembers the pairs (compound,
// ancestor) already known to fail, so that a long key over a deep stack is not tried over and over.
bool MatchAncestors(const std::vector<TCompound>& comps, size_t cur, const std::vector<TAncestor>& ancestors,
                    size_t from, std::vector<char>& failed) {
  // Tested before the bounds check, because the last compound may have matched the outermost
  // ancestor, which leaves `from` at the end of the list.
  if (cur == comps.size()) return true;
  if (from >= ancestors.size()) return false;
  // One row per compound, one column per start position: the caller must provide comps.size() *
  // (ancestors.size() + 1) cells. It must also start with cur at 1, since comps[cur - 1] is read
  // below.
  char& known = failed[cur * (ancestors.size() + 1) + from];
  if (known) return false;
  const bool child = comps[cur - 1].ChildOfNext;
  // For "div > ul li" with the ancestors ul, li, ul, div: the ul at 0 matches, but div must then
  // stand at 1, where there is an li, so that pair is marked as failed. The loop goes on to the ul
  // at 2, finds div at 3 and succeeds.
  for (size_t a = from; a < ancestors.size(); ++a) {
    if (CompoundMatches(comps[cur], ancestors[a]) && MatchAncestors(comps, cur + 1, ancestors, a + 1, failed))
      return true;
    if (child) break;
  }
  known = 1;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TStyleList

void TStyleList::Clear() {
  FRules.clear();
  // Points to a rule owned by FRules, so it must not survive them.
  FDefProp = nullptr;
  SeqNo = 10;
}

// Stores a rule and takes ownership of it. The first rule under a key stays: if the key is
// present, obj is destroyed and the old rule is returned unchanged. Callers must therefore go on
// with the returned pointer, not with the one they passed in.
TProperties* TStyleList::AddObject(const std::u16string& s, std::unique_ptr<TProperties> obj) {
  auto [it, inserted] = FRules.try_emplace(s, std::move(obj));
  if (!inserted) return it->second.get();
  it->second->PropTag = s;
  it->second->FDefFontSizeInPt = FDefFontSizeInPt;
  return it->second.get();
}

// Adds a copy of prop under another key. If that key is taken, the existing rule comes back
// without prop's values, with just its default font size changed.
TProperties* TStyleList::AddDuplicate(const std::u16string& tag, const TProperties& prop) {
  auto p = std::make_unique<TProperties>(prop.PropStack, FUseQuirksMode, FPixelsPerInch);
  p->Copy(prop);
  TProperties* raw = AddObject(tag, std::move(p));
  raw->FDefFontSizeInPt = prop.FDefFontSizeInPt;
  return raw;
}

TProperties* TStyleList::Find(std::u16string_view key) const {
  auto it = FRules.find(key);
  return it == FRules.end() ? nullptr : it->second.get();
}

// width may be at most 9, or limit would leave int. With width 5 the limit is 90000: 42 becomes
// "00042", 89999 stays "89999", and 90000 becomes "90000090000", which still sorts after it.
std::u16string OrderedDigits(int n, int width) {
  // Below 9 followed by width - 1 zeros: the number in `width` digits, so the usual keys stay short. From there
  // on: a "9" and ten digits. Texts of both forms compare as their numbers do, and neither is the start of
  // another, so digits written after them cannot upset the order.
  int limit = 9;
  for (int i = 1; i < width; ++i) limit *= 10;
  char buf[24];
  if (n >= 0 && n < limit)
    std::snprintf(buf, sizeof buf, "%0*d", width, n);
  else
    std::snprintf(buf, sizeof buf, "9%010d", std::max(n, 0));
  return Widen(buf);
}

std::u16string TStyleList::GetSeqNo() {
  return OrderedDigits(SeqNo++, 5);
}

void TStyleList::ModifyLinkColor(std::u16string_view pseudo, TColor color) {
  if (TProperties* p = Find(std::u16string(u"::") + std::u16string(pseudo))) p->Props[Color] = int64_t{color};
}

// Sets one property of one rule, making the rule if the selector is new. Unknown names and
// shorthands are ignored, so a shorthand must be expanded before it gets here.
void TStyleList::AddModifyProp(std::u16string_view selector, std::u16string_view prop, std::u16string_view value,
                               bool isImportant) {
  const int index = FindPropertyName(prop);
  if (index < 0 || index >= kStoredPropCount) return;
  TProperties* rule = Find(selector);
  // Holds a new rule until its property is set. `rule` stays valid when AddObject takes it over,
  // because the object itself does not move.
  std::unique_ptr<TProperties> fresh;
  if (!rule) {
    fresh = std::make_unique<TProperties>(FUseQuirksMode, FPixelsPerInch);
    fresh->FDefFontSizeInPt = FDefFontSizeInPt;
    rule = fresh.get();
  }
  if (index == Color) {
    TColor c;
    if (ParseColor(value, false, c)) {
      // A link colour also becomes the default of the states after it: ":link" sets "::visited"
      // and "::hover", ":visited" sets "::hover". Explicit ":hover" rules have a key of their own
      // and are not touched.
      if (selector == u":link") {
        ModifyLinkColor(u"hover", c);
        ModifyLinkColor(u"visited", c);
      } else if (selector == u":visited") {
        ModifyLinkColor(u"hover", c);
      }
    }
  }
  rule->AddPropertyByIndex(index, value, isImportant);
  if (fresh) AddObject(std::u16string(selector), std::move(fresh));
  if (Contains(selector, u":hover")) SetLinksActive(true);
  // The recursion ends after one step, since "::link" is not "a". It is not ":link" either, so the
  // colour does not go on to the other link states.
  if (selector == u"a") AddModifyProp(u"::link", prop, value, isImportant);
  if (FUseQuirksMode && selector == u"body" && index == Color) FixupTableColor(*rule);
}

// Copies body's text and border colours into the rules for tables and cells, and for table the
// font values too. What body's rule does not give is copied as an empty value and so removes the
// table's own; MergeRule skips empty values, and the element keeps what it had before. Missing
// rules are passed over.
void TStyleList::FixupTableColor(const TProperties& body) {
  static constexpr int kBorderColors[] = {BorderTopColor, BorderRightColor, BorderBottomColor, BorderLeftColor};
  if (TProperties* t = Find(u"table")) {
    for (int i : {FontSize, FontStyle, FontWeight, FontVariant, Color})
      t->Props[static_cast<size_t>(i)] = body.Props[static_cast<size_t>(i)];
    for (int i : kBorderColors) t->Props[static_cast<size_t>(i)] = body.Props[static_cast<size_t>(i)];
  }
  for (const char16_t* key : {u"td", u"th"}) {
    if (TProperties* t = Find(key)) {
      t->Props[Color] = body.Props[Color];
      for (int i : kBorderColors) t->Props[static_cast<size_t>(i)] = body.Props[static_cast<size_t>(i)];
    }
  }
}

// Replaces all rules by the built-in ones, made from the given settings. FUseQuirksMode and
// FPixelsPerInch must be set beforehand, since each rule is constructed with them.
void TStyleList::Initialize(std::u16string_view fontName, std::u16string_view preFontName, double pointSize,
                            TColor aColor, TColor aHotspot, TColor aVisitedColor, TColor aActiveColor,
                            bool linkUnderline, int aCodePage, uint8_t aCharSet, int marginHeight, int marginWidth) {
  // Old rules must go first, because AddObject keeps a rule that is already there. The default
  // size must be set before the first AddObject, which writes it into the rule it stores.
  Clear();
  FDefFontSizeInPt = pointSize;
  FFontSizes.SetDefaultPointSize(pointSize);
  auto make = [&]() { return std::make_unique<TProperties>(FUseQuirksMode, FPixelsPerInch); };
  const TPropValue sizeValue = pointSize == static_cast<double>(static_cast<int64_t>(pointSize))
                                   ? Int(static_cast<int64_t>(pointSize))
                                   : TPropValue(pointSize);
  const uint32_t palette = PaletteRelativeFlag();

  {
    auto p = make();
    auto& v = p->Props;
    v[FontFamily] = Str(fontName);
    v[FontSize] = sizeValue;
    v[FontStyle] = Str(u"none");
    v[FontWeight] = Str(u"normal");
    v[TextAlign] = Str(u"left");
    v[TextDecoration] = Str(u"none");
    v[TextTransform] = Int(txNone);
    v[WordWrap] = Str(u"normal");
    v[piWhiteSpace] = Str(u"normal");
    v[FontVariant] = Str(u"normal");
    v[Color] = Int(aColor);
    v[MarginTop] = v[MarginBottom] = Int(marginHeight);
    v[MarginLeft] = v[MarginRight] = Int(marginWidth);
    v[Visibility] = Int(viVisible);
    v[LetterSpacing] = Int(0);
    v[BoxSizing] = Int(ContentBox);
    p->SetCodePage(aCodePage);
    p->FCharSet = aCharSet;
    p->DefFontname = std::u16string(fontName);
    FDefProp = AddObject(u"default", std::move(p));
  }
  // In quirks mode tables and cells start from the default font and colour instead of those of the
  // text around them. th is a separate copy, so making it bold leaves td and table normal.
  if (FUseQuirksMode) {
    auto p = make();
    p->Props[FontSize] = TPropValue(pointSize);
    p->Props[FontStyle] = Str(u"none");
    p->Props[FontWeight] = Str(u"normal");
    p->Props[Color] = Int(aColor);
    TProperties* td = AddObject(u"td", std::move(p));
    TProperties* table = AddDuplicate(u"table", *td);
    TProperties* th = AddDuplicate(u"th", *table);
    th->Props[FontWeight] = Str(u"bold");
  }
  {
    // The double colon keeps these defaults apart from a page's own ":link" rules.
    // CombineForClasses merges "::link" or "::visited" ahead of the other rules, so that those can
    // override them.
    auto p = make();
    p->Props[Color] = Int(aHotspot | palette);
    p->Props[TextDecoration] = Str(linkUnderline ? u"underline" : u"none");
    AddObject(u"::link", std::move(p));
    p = make();
    p->Props[Color] = Int(aVisitedColor | palette);
    AddObject(u"::visited", std::move(p));
    p = make();
    p->Props[Color] = Int(aActiveColor | palette);
    AddObject(u"::hover", std::move(p));
    AddObject(u"null", make());
  }
  {
    auto p = make();
    p->Props[FontFamily] = Str(preFontName);
    p->Props[FontSize] = TPropValue(pointSize * 10 / 12);
    p->Props[FontStyle] = Str(u"none");
    p->Props[FontWeight] = Str(u"normal");
    p->Props[TextDecoration] = Str(u"none");
    p->Props[piWhiteSpace] = Str(u"pre");
    AddObject(u"pre", std::move(p));
  }
  {
    auto p = make();
    p->Props[MarginTop] = p->Props[MarginBottom] = Int(AutoParagraphValue);
    AddObject(u"p", std::move(p));
    p = make();
    p->Props[MarginTop] = Int(0);
    // A p inside a pre: contextual rules are merged after the plain "p" rule, so this 0 replaces
    // the automatic top margin.
    AddObject(u"p 11pre", std::move(p));
  }
  // The left margin is given as unset, which MergeRule skips for box values, so a list keeps the
  // margin it has. The indent of 40 comes from the padding.
  for (const char16_t* key : {u"ul", u"ol", u"menu", u"dir"}) {
    auto p = make();
    p->Props[ListStyleType] = Str(u"blank");
    p->Props[MarginTop] = p->Props[MarginBottom] = Int(AutoParagraphValue);
    p->Props[MarginLeft] = Int(UnsetInt);
    p->Props[PaddingLeft] = Int(40);
    AddObject(key, std::move(p));
  }
  {
    auto p = make();
    p->Props[ListStyleType] = Str(u"none");
    p->Props[MarginTop] = p->Props[MarginBottom] = p->Props[MarginLeft] = Int(0);
    AddObject(u"dl", std::move(p));
    p = make();
    p->Props[MarginTop] = p->Props[MarginBottom] = Int(0);
    p->Props[MarginLeft] = Int(40);
    AddObject(u"dd", std::move(p));
    p = make();
    p->Props[MarginTop] = Int(AutoParagraphValue);
    p->Props[MarginBottom] = Int(14);
    p->Props[MarginLeft] = Int(40);
    AddObject(u"blockquote", std::move(p));
  }
  // Stores `first` under the first key and a copy under each further one. It returns the rule of
  // the last key, which a caller can then change without touching the others, as is done for
  // textarea. keys must not be empty.
  auto chain = [&](std::unique_ptr<TProperties> first, std::initializer_list<const char16_t*> keys) {
    auto it = keys.begin();
    TProperties* prev = AddObject(*it, std::move(first));
    for (++it; it != keys.end(); ++it) prev = AddDuplicate(*it, *prev);
    return prev;
  };
  {
    auto p = make();
    p->Props[FontFamily] = Str(preFontName);
    p->Props[FontSize] = Str(u"0.83em");
    chain(std::move(p), {u"code", u"tt", u"kbd", u"samp"});
  }
  {
    auto p = make();
    p->Props[FontWeight] = Str(u"bold");
    TProperties* strong = chain(std::move(p), {u"b", u"strong"});
    // Quirks mode has already made th and table above, and AddObject would keep those. This th has
    // a weight but no size or colour of its own.
    if (!FUseQuirksMode) {
      TProperties* th = AddDuplicate(u"th", *strong);
      th->Props[FontWeight] = Str(u"bold");
      auto t = make();
      t->Props[TextAlign] = Str(u"none");
      AddObject(u"table", std::move(t));
    }
  }
  {
    auto p = make();
    p->Props[FontSize] = Str(u"0.83em");
    p->Props[VerticalAlign] = Str(u"super");
    AddObject(u"sup", std::move(p));
    p = make();
    p->Props[FontSize] = Str(u"0.83em");
    p->Props[VerticalAlign] = Str(u"sub");
    AddObject(u"sub", std::move(p));
    p = make();
    p->Props[FontSize] = Str(u"1.17em");
    AddObject(u"big", std::move(p));
    p = make();
    p->Props[FontSize] = Str(u"0.83em");
    AddObject(u"small", std::move(p));
  }
  {
    auto p = make();
    p->Props[FontStyle] = Str(u"italic");
    chain(std::move(p), {u"i", u"em", u"cite", u"var", u"dfn", u"address"});
    p = make();
    p->Props[TextDecoration] = Str(u"underline");
    chain(std::move(p), {u"u", u"ins"});
    p = make();
    p->Props[TextDecoration] = Str(u"line-through");
    chain(std::move(p), {u"s", u"strike", u"del"});
    p = make();
    p->Props[TextAlign] = Str(u"center");
    chain(std::move(p), {u"center", u"caption"});
  }
  {
    auto p = make();
    p->Props[FontFamily] = Str(u"Arial Unicode MS, Arial");
    p->Props[FontSize] = Str(u"10pt");
    p->Props[FontStyle] = Str(u"none");
    p->Props[FontWeight] = Str(u"normal");
    p->Props[TextAlign] = Str(u"left");
    p->Props[TextDecoration] = Str(u"none");
    p->Props[Color] = Int(aColor);
    TProperties* textarea = chain(std::move(p), {u"input", u"select", u"textarea"});
    textarea->Props[FontFamily] = Str(preFontName);
  }
  {
    auto p = make();
    p->Props[MarginLeft] = p->Props[MarginRight] = Int(0);
    p->Props[MarginTop] = p->Props[MarginBottom] = Int(10);
    AddObject(u"hr", std::move(p));
  }
  // The sizes stay text because an em depends on the element around the heading. CombineForClasses
  // turns them into points: "1.5em" under a 12 point parent becomes 18.
  static constexpr const char16_t* kHSizes[6] = {u"2em", u"1.5em", u"1.17em", u"1em", u"0.83em", u"0.75em"};
  static constexpr const char16_t* kHMargins[6] = {u"0.67em", u"0.75em", u"0.83em", u"1.12em", u"1.5em", u"1.67em"};
  for (int i = 0; i < 6; ++i) {
    auto p = make();
    p->Props[FontWeight] = Str(u"bolder");
    p->Props[FontSize] = Str(kHSizes[i]);
    p->Props[MarginTop] = p->Props[MarginBottom] = Str(kHMargins[i]);
    std::u16string key(u"h1");
    key[1] = static_cast<char16_t>(u'1' + i);
    AddObject(key, std::move(p));
  }
  {
    auto p = make();
    p->Props[FontStyle] = Str(u"none");
    p->Props[BackgroundColor] = Int(0x0000FFFF);
    p->Props[Color] = Int(0);
    AddObject(u"mark", std::move(p));
    p = make();
    p->Props[BorderBottomStyle] = Str(u"dotted");
    p->Props[BorderBottomWidth] = Str(u"1px");
    chain(std::move(p), {u"abbr", u"acronym"});
  }
}

// ---------------------------------------------------------------------------------------------------------
// The cascade

void TProperties::MergeRule(TStyleList& styles, const TProperties& r, bool fillOnly) {
  // Lays r over the values merged so far. A later call wins over an earlier one, unless the entry
  // is marked important and the new value is not. With fillOnly, values already there stay and r
  // supplies just the entries that are empty or unset.
  for (int i = 0; i < kStoredPropCount; ++i) {
    const size_t k = static_cast<size_t>(i);
    const TPropValue& rv = r.Props[k];
    TPropValue& ev = Props[k];
    if (fillOnly && !VarIsEmptyOrUnset(ev)) continue;
    if (Important[k] && !r.Important[k]) continue;
    if (VarIsEmpty(rv)) continue;
    // The word itself is not stored but replaced by the value the parent has now, so the parent's
    // own cascade must be finished. Without a valid parent on the stack the entry keeps what it
    // has.
    if (VarIsStr(rv) && VarStr(rv) == u"inherit") {
      // The parent's value, also when an earlier rule of this element set another one.
      if (PropStack && FMergeParent >= 0 && FMergeParent < PropStack->Count() && &(*PropStack)[FMergeParent] != this) {
        ev = (*PropStack)[FMergeParent].Props[k];
        Important[k] = r.Important[k];
        Originals[k] = true;
      }
      continue;
    }
    // Decorations add up instead of replacing each other: "underline" and then "line-through"
    // gives "underline line-through", and a repeated one is not added again. "none" clears them
    // all, and the next decoration starts anew.
    if (i == TextDecoration) {
      Important[k] = r.Important[k];
      Originals[k] = true;
      const std::u16string rs = VarIsStr(rv) ? VarStr(rv) : std::u16string();
      const std::u16string es = VarIsStr(ev) ? VarStr(ev) : std::u16string();
      if (es == u"none" || es.empty()) {
        ev = rs;
      } else if (rs == u"none") {
        ev = std::u16string(u"none");
      } else if (!Contains(es, rs)) {
        ev = es + u" " + rs;
      }
      // InLink is set once a link's four fonts have been built. They are copies, so a rule merged
      // after that must be carried into them here and in the switch below.
      if (InLink && FIArray) {
        // Each branch above leaves text in ev, so VarStr cannot throw.
        const std::u16string& now = VarStr(ev);
        for (auto& f : FIArray->Ar) {
          if (now == u"none") {
            f.iStyle &= static_cast<TFontStyles>(~(fsUnderline | fsStrikeOut));
          } else {
            if (Contains(now, u"underline")) f.iStyle |= fsUnderline;
            if (Contains(now, u"line-through")) f.iStyle |= fsStrikeOut;
          }
        }
      }
      continue;
    }
    if (i >= MarginTop && i <= BorderSpacingVert && IsUnsetInt(rv)) continue;
    ev = rv;
    Important[k] = r.Important[k];
    Originals[k] = true;
    if (InLink && FIArray &&
        (i == FontFamily || i == FontSize || i == FontStyle || i == FontWeight || i == LetterSpacing || i == Color ||
         i == BackgroundColor)) {
      const std::u16string text = VarIsStr(rv) ? VarStr(rv) : std::u16string();
      for (auto& f : FIArray->Ar) {
        switch (i) {
          case FontFamily:
            if (!text.empty()) {
              const std::u16string name = PickInstalledFontName(text);
              if (!name.empty()) f.iName = name;
            }
            break;
          case FontSize:
            // A number is taken as points. A text is converted from each state's own size: "1.5em"
            // makes a 10 point font 15, whatever the other states have.
            f.iSize = VarIsNumber(rv) ? VarNumber(rv)
                                      : ConvertFontSize(text, styles.FontSizes(), FPixelsPerInch, FUseQuirksMode,
                                                        f.iSize, FDefFontSizeInPt);
            break;
          case FontStyle:
            if (text == u"italic" || text == u"oblique")
              f.iStyle |= fsItalic;
            else if (text == u"normal")
              f.iStyle &= static_cast<TFontStyles>(~fsItalic);
            break;
          case FontWeight: {
            int64_t w = 0;
            // "bolder" matches as well, and a number counts as bold from 600 up.
            if (Contains(text, u"bold") || (TryStrToInt(text, w) && w >= 600))
              f.iStyle |= fsBold;
            else if (Contains(text, u"normal"))
              f.iStyle &= static_cast<TFontStyles>(~fsBold);
            break;
          }
          case LetterSpacing:
            f.iCharExtra = rv;
            break;
          case Color:
            if (VarIsInt(rv)) f.iColor = static_cast<TColor>(VarInt(rv));
            break;
          case BackgroundColor:
            if (VarIsInt(rv)) f.ibgColor = static_cast<TColor>(VarInt(rv));
            break;
          default:
            break;
        }
      }
    }
  }
}

// Turns HTML attributes, whose values are in a.Name, into property values. They are written
// straight into Props without marking Important or Originals. If an attribute occurs twice, the
// later one wins.
void TProperties::ApplyPresentationalAttributes(std::u16string_view tag, const TAttributeList& attributes) {
  // On other tags align can mean something else than text alignment (the placement of an image,
  // for instance), so it is ignored here.
  static constexpr std::u16string_view kAlignTags[] = {u"p",     u"div", u"h1",       u"h2",  u"h3",    u"h4",
                                                       u"h5",    u"h6",  u"colgroup", u"col", u"thead", u"tbody",
                                                       u"tfoot", u"tr",  u"th",       u"td"};
  for (int n = 0; n < attributes.Count(); ++n) {
    const TAttribute& a = attributes[n];
    const std::u16string value = a.Name;
    switch (a.Which) {
      case AlignSy:
        if (std::find(std::begin(kAlignTags), std::end(kAlignTags), tag) != std::end(kAlignTags))
          Props[TextAlign] = value == u"char" ? std::u16string(u"right") : Lower(value);
        break;
      case BorderSy:
        for (int i = BorderTopWidth; i <= BorderLeftWidth; ++i) Props[static_cast<size_t>(i)] = value;
        break;
      case BorderColorSy:
        for (int i = BorderTopColor; i <= BorderLeftColor; ++i) Props[static_cast<size_t>(i)] = value;
        break;
      case CellSpacingSy:
        Props[BorderSpacingHorz] = value;
        Props[BorderSpacingVert] = value;
        break;
      case VAlignSy:
        Props[VerticalAlign] = Lower(value);
        break;
      default:
        break;
    }
  }
}

// Merges the rules that apply to the element. Later merges win, so the order of the calls below is
// the cascade. Props must already hold the values taken over from the parent.
void TProperties::CombineForClasses(TStyleList& styles, std::u16string_view tag,
                                    const std::vector<std::u16string>& classes, std::u16string_view anID,
                                    std::u16string_view pseudo, TProperties* aProp, const TAttributeList* attributes,
                                    int parentIndex) {
  const std::u16string T(tag), P(pseudo), D(anID);
  // Read before any rule is merged, while Props[FontSize] is still the inherited size; afterwards
  // it may be the element's own. Quirks mode cells refer to the default size instead, and so does
  // an element whose inherited size is not a positive number.
  double parentSize;
  if (FUseQuirksMode && (tag == u"td" || tag == u"th"))
    parentSize = FDefFontSizeInPt;
  else if (VarIsNumber(Props[FontSize]) && VarNumber(Props[FontSize]) > 0)
    parentSize = VarNumber(Props[FontSize]);
  else
    parentSize = FDefFontSizeInPt;
  // Hover and visited entries start from the entry below them (see CombinePseudoState), which has
  // its tag and class rules already. Merging those again would, for a link both visited and
  // hovered, put the colour of "a" back over that of "a:visited".
  const bool plain = P.empty() || (P != u"hover" && P != u"visited");
  const bool hasP = !P.empty();
  const bool hasD = !D.empty();
  // MergeRule finds the parent for "inherit" through this, so it must be set before the first
  // merge.
  FMergeParent = parentIndex;

  auto merge = [&](const std::u16string& key) {
    if (const TProperties* r = styles.Find(key)) MergeRule(styles, *r, false);
  };
  // The ancestors for contextual rules, nearest first, made once. A page that leaves out its html and body tags
  // still has both elements (a browser makes them), and rules count on them ("body p", "* * p"): the missing
  // ones take their places, body right inside html.
  std::optional<std::vector<TAncestor>> ancestorList;
  // The stack and parentIndex stay the same during the call, so one list serves all contextual
  // rules. Stack entry 0 is left out. With just a p inside a div open, the list becomes p, div,
  // body, html; with a div directly in html it becomes div, body, html.
  auto contextAncestors = [&]() -> const std::vector<TAncestor>& {
    if (ancestorList) return *ancestorList;
    ancestorList.emplace();
    std::vector<TAncestor>& list = *ancestorList;
    if (T == u"html" || !PropStack) return list;
    bool hasHtml = false, hasBody = T == u"body";
    for (int e = parentIndex; e >= 1 && e < PropStack->Count(); --e) {
      const TProperties& entry = (*PropStack)[e];
      list.push_back({entry.PropTag, entry.PropClass, entry.PropID, entry.PropPseudo});
      hasHtml = hasHtml || entry.PropTag == u"html";
      hasBody = hasBody || entry.PropTag == u"body";
    }
    if (!hasBody) {
      const auto html = std::find_if(list.begin(), list.end(), [](const TAncestor& a) { return a.Tag == u"html"; });
      list.insert(html, TAncestor{u"body", {}, {}, {}});
    }
    if (!hasHtml) list.push_back({u"html", {}, {}, {}});
    return list;
  };
  // Contextual rules whose subject compound is `key`.
  auto mergeContext = [&](const std::u16string& key) {
    // The space ends the subject, so "p " finds "p 11pre" but no key of "pre". The keys with this
    // prefix stand together in the sorted rules, and the digits after the space decide the order
    // in which they are merged.
    const std::u16string prefix = key + u" ";
    const auto& rules = styles.Rules();
    for (auto it = rules.lower_bound(prefix); it != rules.end(); ++it) {
      const std::u16string& k = it->first;
      if (k.size() < prefix.size() || CompareText(std::u16string_view(k).substr(0, prefix.size()), prefix) != 0) break;
      const std::vector<TCompound> comps = SplitRuleKey(k);
      if (comps.empty()) break;
      const TCompound& s = comps[0];
      const bool anyMatch = s.Tag == T ||
                            (!s.Class.empty() && std::find(classes.begin(), classes.end(), s.Class) != classes.end()) ||
                            (!s.Pseudo.empty() && s.Pseudo == P) || (!s.ID.empty() && s.ID == D);
      if (!anyMatch) break;
      if (comps.size() < 2) continue;
      // The subject is checked in full because idKeys also passes "#x" without a pseudo-class for
      // a hover or visited entry, and such a contextual rule must not be merged there. For a link
      // in its normal state, a subject without a pseudo-class does apply.
      const bool classOk = s.Class.empty() || std::find(classes.begin(), classes.end(), s.Class) != classes.end();
      const bool subjectOk = EmptyOrEqual(s.Tag, T) && classOk && EmptyOrEqual(s.ID, D) &&
                             (s.Pseudo == P || (s.Pseudo.empty() && P == u"link"));
      if (!subjectOk || !PropStack) continue;
      const std::vector<TAncestor>& ancestors = contextAncestors();
      // A fresh table for each rule, since its rows stand for the compounds of this one key.
      std::vector<char> failed(comps.size() * (ancestors.size() + 1), 0);
      const bool matched = MatchAncestors(comps, 1, ancestors, 0, failed);
      if (matched) MergeRule(styles, *it->second, false);
    }
  };
  auto forClasses = [&](auto&& f) {
    for (const auto& c : classes) f(c);
  };

  // Presentational attributes first: every rule of the sheet, the element's own too, overrides them.
  if (attributes) ApplyPresentationalAttributes(T, *attributes);
  if (T == u"a" && (P == u"link" || P == u"visited")) merge(u"::" + P);
  // From general to specific: tag, pseudo-class, class, tag with class, the same combined with the
  // pseudo-class, and the id last. MergeRule overwrites, so moving a line changes which rule wins:
  // ".note" must come after "p" to override it.
  if (plain) merge(T);
  if (hasP) merge(u":" + P);
  if (plain) {
    forClasses([&](const std::u16string& c) { merge(u"." + c); });
    forClasses([&](const std::u16string& c) { merge(T + u"." + c); });
  }
  if (hasP) {
    merge(T + u":" + P);
    forClasses([&](const std::u16string& c) { merge(u"." + c + u":" + P); });
    forClasses([&](const std::u16string& c) { merge(T + u"." + c + u":" + P); });
  }
  // Takes the merging function as a parameter, so that simple and contextual rules go through the
  // id keys in the same order.
  auto idKeys = [&](auto&& m) {
    m(u"#" + D);
    m(T + u"#" + D);
    forClasses([&](const std::u16string& c) { m(u"." + c + u"#" + D); });
    if (hasP) {
      m(u"#" + D + u":" + P);
      m(T + u"#" + D + u":" + P);
    }
    forClasses([&](const std::u16string& c) { m(T + u"." + c + u"#" + D); });
    if (hasP) {
      forClasses([&](const std::u16string& c) { m(u"." + c + u"#" + D + u":" + P); });
      forClasses([&](const std::u16string& c) { m(T + u"." + c + u"#" + D + u":" + P); });
    }
  };
  if (hasD) idKeys(merge);
  // Contextual rules in the same order.
  if (plain) mergeContext(T);
  if (hasP) mergeContext(u":" + P);
  if (plain) {
    forClasses([&](const std::u16string& c) { mergeContext(u"." + c); });
    forClasses([&](const std::u16string& c) { mergeContext(T + u"." + c); });
  }
  if (hasP) {
    mergeContext(T + u":" + P);
    forClasses([&](const std::u16string& c) { mergeContext(u"." + c + u":" + P); });
    forClasses([&](const std::u16string& c) { mergeContext(T + u"." + c + u":" + P); });
  }
  if (hasD) idKeys(mergeContext);
  // The element's own style comes after the sheet's rules and so wins over them, except where they
  // are marked important and it is not.
  if (aProp) MergeRule(styles, *aProp, false);
  if (T == u"a" && P != u"hover" && P != u"active") {
    if (const TProperties* r = styles.Find(u"::" + P)) MergeRule(styles, *r, true);
  }
  // Done once, after the last rule, so just the winning text counts: "0.83em" for td and then
  // "2em" for its class give twice the parent's size, not 1.66 times. Props[FontSize] is a number
  // from here on, which children can use as their parent size.
  if (!VarIsNumber(Props[FontSize])) {
    const std::u16string text = VarIsStr(Props[FontSize]) ? VarStr(Props[FontSize]) : std::u16string();
    Props[FontSize] =
        ConvertFontSize(text, styles.FontSizes(), FPixelsPerInch, FUseQuirksMode, parentSize, FDefFontSizeInPt);
  }
}

void TProperties::Combine(TStyleList& styles, uint8_t sym, std::u16string_view tag, std::u16string_view aClass,
                          std::u16string_view anID, std::u16string_view pseudo, std::u16string_view aTitle,
                          TProperties* aProp, const TAttributeList* attributes, int parentIndexInPropStack) {
  const std::u16string cls = Trim(aClass);
  // Every rule is merged once: the element's own rules, each class's rules (in the order of the class names),
  // then the rules for the whole class list. So a relative size on td does not compound on a cell with
  // several classes.
  std::vector<std::u16string> classes;
  // "a.b" gives the classes a, b and "a.b"; "a.a" gives a and "a.a". The whole list at the end
  // lets a rule for ".a.b" be found by its key.
  if (cls.find(u'.') != std::u16string::npos) {
    size_t i = 0;
    while (i <= cls.size()) {
      size_t j = cls.find(u'.', i);
      if (j == std::u16string::npos) j = cls.size();
      std::u16string name = Trim(std::u16string_view(cls).substr(i, j - i));
      if (!name.empty() && std::find(classes.begin(), classes.end(), name) == classes.end()) classes.push_back(name);
      i = j + 1;
    }
    classes.push_back(cls);
  } else if (!cls.empty()) {
    classes.push_back(cls);
  }
  CombineForClasses(styles, tag, classes, anID, pseudo, aProp, attributes, parentIndexInPropStack);
  // Contextual rules of descendants and the entries for the link states read these fields, so they
  // must be filled before BuildLinkFontInfos is called.
  PropSym = sym;
  PropTag = std::u16string(tag);
  PropClass = cls;
  PropID = std::u16string(anID);
  PropPseudo = std::u16string(pseudo);
  // Kept as a plain pointer and used again by CombinePseudoState, so the style must live at least
  // until the link states are built.
  PropStyle = aProp;
  if (!aTitle.empty()) PropTitle = std::u16string(aTitle);
  // The entries made for "visited" and "hover" also pass through here; if they built fonts too,
  // the building would never end.
  if (pseudo == u"link") {
    if (!FIArray) FIArray = std::make_unique<TFontInfoArray>();
    // The link is expected on top of the stack; BuildLinkFontInfos checks this and gives all
    // states the same look if it is not.
    BuildLinkFontInfos(styles, PropStack ? PropStack->Count() - 1 : 0);
    InLink = true;
  }
}

// Takes class, id and title from the attributes. Without attributes they are empty, and an empty
// title leaves PropTitle as it was.
void TProperties::Combine(TStyleList& styles, uint8_t sym, std::u16string_view tag, std::u16string_view pseudo,
                          TProperties* properties, TAttributeList* attributes, int parentIndexInPropStack) {
  if (attributes) {
    const std::u16string cls = attributes->TheClass();
    const std::u16string id = attributes->TheID();
    const std::u16string title = attributes->TheTitle();
    Combine(styles, sym, tag, cls, id, pseudo, title, properties, attributes, parentIndexInPropStack);
  } else {
    Combine(styles, sym, tag, u"", u"", pseudo, u"", properties, nullptr, parentIndexInPropStack);
  }
}

// Puts an entry for one state of this link at position `at` and combines it with the link's
// recorded names and style; the caller has to delete it again. PropStack must be set and `at` be
// at least 1, since the entry below supplies the starting values.
void TProperties::CombinePseudoState(TStyleList& styles, int at, std::u16string_view pseudo, int parentIndex) {
  auto p = std::make_unique<TProperties>(PropStack, FUseQuirksMode, FPixelsPerInch);
  TProperties* raw = p.get();
  raw->Inherit(u"", (*PropStack)[at - 1]);
  PropStack->Insert(at, std::move(p));
  raw->Combine(styles, PropSym, PropTag, PropClass, PropID, pseudo, PropTitle, PropStyle, nullptr, parentIndex);
}

// Fills FIArray: 0 is the link, 1 visited, 2 hover, 3 visited and hover together. With the link at
// 5, visited goes in at 6 and hover over it at 7, which gives font 3. Both are then deleted, and
// hover goes in at 6, straight over the link, for font 2. The stack ends as it began.
void TProperties::BuildLinkFontInfos(TStyleList& styles, int i) {
  if (!FIArray) FIArray = std::make_unique<TFontInfoArray>();
  SetFontBG();
  FillFontInfo(FIArray->Ar[0]);
  if (!PropStack || i < 0 || i >= PropStack->Count() || &(*PropStack)[i] != this) {
    // Not on a stack: the other states look like the link itself.
    FIArray->Ar[1] = FIArray->Ar[2] = FIArray->Ar[3] = FIArray->Ar[0];
    return;
  }
  // Each state is the link itself in that state: its contextual rules and "inherit" look at the link's
  // parent (i - 1), not at the link or at its other states stacked above it.
  CombinePseudoState(styles, i + 1, u"visited", i - 1);
  (*PropStack)[i + 1].SetFontBG();
  (*PropStack)[i + 1].FillFontInfo(FIArray->Ar[1]);
  CombinePseudoState(styles, i + 2, u"hover", i - 1);
  (*PropStack)[i + 2].SetFontBG();
  (*PropStack)[i + 2].FillFontInfo(FIArray->Ar[3]);
  // The upper entry goes first, so that the index of the lower one still holds.
  PropStack->Delete(i + 2);
  PropStack->Delete(i + 1);
  CombinePseudoState(styles, i + 1, u"hover", i - 1);
  (*PropStack)[i + 1].SetFontBG();
  (*PropStack)[i + 1].FillFontInfo(FIArray->Ar[2]);
  PropStack->Delete(i + 1);
}

}  // namespace tidewell::htmlview
