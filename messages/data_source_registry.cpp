#include "messages/data_source_registry.h"

#include <map>
#include <mutex>

#include "foundation/number_text.h"
#include "foundation/text_helpers.h"
#include "messages/data_sources.h"

namespace tidewell {

namespace {

// A registered source and, for a source over a value frame, that frame: the registration ends with it.
struct TRegisteredSource {
  IDataSourcePtr Source;
  const IValueFrame* Frame = nullptr;
};

struct TRegistry {
  std::mutex Lock;
  std::map<std::string, TRegisteredSource> Sources;
};

// Never destroyed: a value frame that outlives main (a static one) still ends its registration at its end.
TRegistry& Registry() {
  static TRegistry* registry = new TRegistry;
  return *registry;
}

const IValueFrame* FrameOfSource(const IDataSourcePtr& source) {
  const auto* framed = dynamic_cast<const TSimulatorValueDataSource*>(source.get());
  return framed ? framed->SimulatorValue() : nullptr;
}

// Splits at '=' outside double quotes; a doubled quote inside quotes is a quote character. The parts keep their
// quotes.
std::vector<std::string> SplitOutsideQuotes(const std::string& text) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == '=' && !quoted) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

// A text in double quotes without them, doubled quotes made single; any other text as it stands.
std::string Unquote(const std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
  std::string out;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    out += text[i];
    if (text[i] == '"' && text[i + 1] == '"' && i + 2 < text.size()) ++i;
  }
  return out;
}

}  // namespace

void InitDataSources() {
  (void)Registry();
  (void)DataSourceFormatSettings();
}

const TFormatSettings& DataSourceFormatSettings() {
  static const TFormatSettings kSettings = [] {
    TFormatSettings fs = UserFormatSettings();
    fs.DecimalSeparator = '.';
    return fs;
  }();
  return kSettings;
}

void RegisterDataSource(const IDataSourcePtr& ADataSource, IDataSourcePtr& ADest) {
  ADest = ADataSource;
  if (!ADataSource) return;
  const std::string id = ADataSource->GetLinkID();
  if (id.empty()) return;
  const IValueFrame* frame = FrameOfSource(ADataSource);
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  r.Sources.emplace(id, TRegisteredSource{ADataSource, frame});
}

IDataSourcePtr FindDataSource(const std::string& ALinkID) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  const auto it = r.Sources.find(ALinkID);
  return it == r.Sources.end() ? nullptr : it->second.Source;
}

IDataSourcePtr DataSourceForValueFrame(IValueFrame* AFrame) {
  if (!AFrame) return nullptr;
  const std::string id = AFrame->GetItem();
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  const auto it = r.Sources.find(id);
  if (it != r.Sources.end()) return it->second.Source;
  IDataSourcePtr source = std::make_shared<TSimulatorValueDataSource>(AFrame);
  // A frame without an item name has no LinkID and stays unregistered, like any other nameless source.
  if (!id.empty()) r.Sources.emplace(id, TRegisteredSource{source, AFrame});
  return source;
}

IValueFrame::~IValueFrame() {
  std::vector<IDataSourcePtr> ended;
  {
    TRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    for (auto it = r.Sources.begin(); it != r.Sources.end();) {
      if (it->second.Frame != this) {
        ++it;
        continue;
      }
      if (auto* framed = dynamic_cast<TSimulatorValueDataSource*>(it->second.Source.get())) framed->DetachFrame();
      ended.push_back(std::move(it->second.Source));
      it = r.Sources.erase(it);
    }
  }
  // The sources go (when nothing else holds them) outside the registry's lock.
}

void ListDataSources(TDataSourceList* Strings, TDataTypes ADataType) {
  if (!Strings) return;
  Strings->clear();
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  for (const auto& [id, entry] : r.Sources)
    if (ADataType == DT_Undefined || entry.Source->DataType() == ADataType) Strings->emplace_back(id, entry.Source);
}

void ApplyDataSourceValue(const std::string& AText) {
  const std::vector<std::string> parts = SplitOutsideQuotes(AText);
  if (parts.size() != 2) return;
  const std::string linkID = Unquote(TrimText(parts[0]));
  const std::string value = TrimText(parts[1]);
  // The source is called outside the registry's lock: a value frame may do anything when it takes a value.
  const IDataSourcePtr source = FindDataSource(linkID);
  if (!source) return;
  if (!value.empty() && value.front() == '"') {
    source->CheckSetStrValue(Unquote(value));
    return;
  }
  double number = 0;
  if (TryStrToFloat(value, number, DataSourceFormatSettings())) source->CheckSetValue(number);
}

}  // namespace tidewell
