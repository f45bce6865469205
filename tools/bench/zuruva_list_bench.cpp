// zuruva_list_bench --rows N [--plain] [--frames F]
// Times the frames of a list 600 pixels high with N rows 44 high on the
// headless desktop: scrolling one page (Page Down, then the layout pass and
// the paint of the frame; back to the top from the end) F times, and jumping between the two ends F
// times. A virtual list binds only the rows in view; --plain puts every
// row into an ordinary list box as an item of its own, the way a list
// without virtual rows must. Prints one line of figures, with the peak
// resident memory of the process and the item controls the list holds.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/utf.h"
#include "zuruva/controls/list_box_base.h"
#include "zuruva/core/tinywin.h"
#include "zuruva/testing/row_source.h"
#include "zuruva/testing/skin_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using zuruva::Size;

struct Options {
  long rows = 1000000;
  bool plain = false;
  int frames = 200;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plain") {
      o.plain = true;
    } else if ((a == "--rows" || a == "--frames") && i + 1 < argc) {
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 1 || v > 20000000)
        return false;
      a == "--rows" ? o.rows = v : o.frames = static_cast<int>(std::min(v, 100000L));
    } else {
      return false;
    }
  }
  return true;
}

struct Stats {
  double mean_ms = 0;
  double max_ms = 0;
};

template <typename Step>
Stats TimeFrames(int frames, Step step) {
  std::vector<double> ms;
  for (int f = 0; f < frames; ++f) {
    const auto start = Clock::now();
    step(f);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  Stats s;
  for (double v : ms)
    s.mean_ms += v / static_cast<double>(ms.size());
  s.max_ms = *std::max_element(ms.begin(), ms.end());
  return s;
}

long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: zuruva_list_bench --rows N [--plain] [--frames F]\n");
    return 2;
  }
  zuruva::testing::StartTestSkin();
  int result = 0;
  {
    zuruva::tinywin sink;
    zuruva::Window window(&sink);
    window.InitRender();
    const Size client{400, 600};
    zuruva::testing::RowSource rows(sink, u"rows", o.rows);
    const auto setup_start = Clock::now();
    zuruva::ControlBase* root = zuruva::testing::BuildText(
        o.plain ? u"<VBox><VListBox name='rows' vscrollbar='1'/></VBox>"
                : u"<VBox><VirtualVListBox name='rows' itemheight='44' vscrollbar='1'/></VBox>",
        &window);
    window.AttachRoot(root);
    auto* list = dynamic_cast<zuruva::ListBoxBase*>(window.FindControl(u"rows"));
    if (o.plain) {
      // Every row its own item control, filled as a bind would fill it.
      for (long i = 0; i < o.rows; ++i) {
        zuruva::IBox* item = zuruva::LoadXml(zuruva::testing::kRowItem);
        item->FindLabel(u"text")->SetText((u"Row " + vq::text::from_utf8(std::to_string(i))).c_str());
        list->Add(dynamic_cast<zuruva::ControlBase*>(item));
      }
    }
    window.LayoutAndPaint(client);
    const double setup_ms = std::chrono::duration<double, std::milli>(Clock::now() - setup_start).count();
    rows.ClearBinds();
    const Stats page = TimeFrames(o.frames, [&](int) {
      // A short list starts again from the top once it reached the end.
      if (list->GetScrollPos().y == list->GetScrollRange().cy)
        list->HomeUp();
      else
        list->PageDown();
      window.LayoutAndPaint(client);
      rows.ClearBinds();
    });
    const Stats jump = TimeFrames(o.frames, [&](int f) {
      f % 2 == 0 ? list->EndDown(false) : list->HomeUp();
      window.LayoutAndPaint(client);
      rows.ClearBinds();
    });
    // The frames with every digit the clock gives: the script compares them.
    std::printf(
        "%-7s rows=%-9ld setup_ms=%-9.2f page_mean_ms=%-10.6f page_max_ms=%-10.6f jump_mean_ms=%-10.6f "
        "jump_max_ms=%-10.6f controls=%-6d peak_rss_kib=%ld\n",
        o.plain ? "plain" : "virtual", o.rows, setup_ms, page.mean_ms, page.max_ms, jump.mean_ms, jump.max_ms,
        list->GetCount(), PeakRssKib());
    if (list->GetScrollPos().y != 0)
      result = 1;  // the jumps end at the top
  }
  zuruva::testing::StopTestSkin();
  return result;
}
