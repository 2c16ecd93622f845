// The HTML viewer's input: the tokenizer over an information-like page of 100 KB and of 1 MB, in UTF-16 (as
// the information window writes it) and in UTF-8, reported in MB/s with allocations per MB (the cost per MB
// should not grow with the page, and text must not allocate per character); and the decoding of Shift_JIS,
// GB 18030 and windows-1252 text by our converters against iconv(3) converting the same bytes in one call.
//
//   build/release/bench/bench_htmlview_input

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/input/buffer.h"
#include "htmlview/input/code_page_tables.h"
#include "htmlview/parser/html_tokenizer.h"

namespace tidewell::htmlview {
namespace {

// An information page grown to about `bytes` of UTF-16: the head and style, then caption/value rows.
std::u16string InfoPage(size_t bytes) {
  std::u16string page =
      u"<!DOCTYPE HTML><html lang=\"en\"><head><title>Message info</title><style>body { font-size : 80%; }\n"
      u"td { vertical-align: text-top; }\n.b { font-weight: bold; }\n</style></head><body><h2>PGN 127250"
      u"</h2><table>";
  for (int row = 0; page.size() * 2 < bytes; ++row) {
    page += u"<tr><td class=\"b\">Heading " + std::u16string(1, static_cast<char16_t>(u'A' + row % 26)) +
            u"</td><td>&nbsp;=&nbsp;</td><td>180.0&nbsp;deg</td></tr>\r\n";
    if (row % 10 == 0) page += u"<tr><td class=\"b topic\" colspan=2>Device information</td></tr>\r\n";
  }
  return page + u"</table></body></html>";
}

std::vector<uint8_t> AsBytes(const std::u16string& page, bool utf16) {
  std::vector<uint8_t> out;
  for (char16_t c : page) {
    if (utf16) {
      out.push_back(static_cast<uint8_t>(c & 0xFF));
      out.push_back(static_cast<uint8_t>(c >> 8));
    } else {
      out.push_back(static_cast<uint8_t>(c));  // the page is ASCII
    }
  }
  return out;
}

void Tokenize(benchmark::State& state, bool utf16) {
  InitHtmlView();
  const auto bytes = AsBytes(InfoPage(static_cast<size_t>(state.range(0))), utf16);
  uint64_t allocations = 0;
  for (auto _ : state) {
    auto buffer = utf16 ? TBuffer::CreateFromStream(bytes, u"") : TBuffer::CreateFromBytes(bytes, 65001, u"");
    TSimpleParserContext context(buffer->CodePage());
    THtmlTokenizer t(*buffer, context);
    const uint64_t before = bench::AllocationCount();
    int symbols = 0;
    t.GetCh();
    for (t.Next(); t.Sy != EofSy; t.Next()) {
      ++symbols;
      if (t.Sy == StyleSy) {
        while (t.LCh != '<' && t.LCh != 0) t.GetCh();
      }
    }
    allocations += bench::AllocationCount() - before;
    benchmark::DoNotOptimize(symbols);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.counters["allocs_per_MB"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations()) / (bytes.size() / 1e6);
}

void BM_TokenizeUtf16(benchmark::State& state) {
  Tokenize(state, true);
}
void BM_TokenizeUtf8(benchmark::State& state) {
  Tokenize(state, false);
}
BENCHMARK(BM_TokenizeUtf16)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizeUtf8)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// About 1 MB of text in a page: mostly characters of its tables mixed with ASCII, encoded by iconv.
std::vector<uint8_t> SampleText(const char* iconvName, const uint16_t* table, size_t cells) {
  std::mt19937 rng(7);
  std::u16string text;
  while (text.size() < 500'000) {
    if (rng() % 4 == 0) {
      text += u"abc 123 ";
    } else {
      const char16_t c = table[rng() % cells];
      if (c != 0xFFFD) text.push_back(c);
    }
  }
  std::vector<char> in(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    in[2 * i] = static_cast<char>(text[i] & 0xFF);
    in[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  std::vector<char> out(in.size() * 3);
  iconv_t cd = iconv_open(iconvName, "UTF-16LE");
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  return std::vector<uint8_t>(out.begin(), out.begin() + static_cast<ptrdiff_t>(out.size() - ol));
}

std::vector<uint8_t> Sample(int codePage) {
  static const uint16_t kLatin[] = {0x00E9, 0x00FC, 0x20AC, 0x2013, 0x00E0, 0x0065, 0x0072, 0x00DF};
  switch (codePage) {
    case 932:
      return SampleText("WINDOWS-31J", cptables::kJisX0208, 8836);
    case 54936:
      return SampleText("GB18030", cptables::kGb2312, 8836);
    default:
      return SampleText("WINDOWS-1252", kLatin, 8);
  }
}

void BM_DecodeOurs(benchmark::State& state) {
  InitHtmlView();
  const int codePage = static_cast<int>(state.range(0));
  const auto bytes = Sample(codePage);
  for (auto _ : state) {
    auto buffer = TBuffer::CreateFromBytes(bytes, codePage, u"");
    benchmark::DoNotOptimize(buffer->AsString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_DecodeIconv(benchmark::State& state) {
  const int codePage = static_cast<int>(state.range(0));
  const char* name = codePage == 932 ? "WINDOWS-31J" : codePage == 54936 ? "GB18030" : "WINDOWS-1252";
  const auto bytes = Sample(codePage);
  std::vector<char> in(bytes.begin(), bytes.end());
  std::vector<char> out(bytes.size() * 2 + 16);
  iconv_t cd = iconv_open("UTF-16LE", name);
  for (auto _ : state) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_DecodeOurs)->Arg(932)->Arg(54936)->Arg(1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIconv)->Arg(932)->Arg(54936)->Arg(1252)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::htmlview
BENCHMARK_MAIN();
