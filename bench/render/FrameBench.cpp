// One frame of a full screen (status strip, navigation bar, a table of ten subtitled rows with
// disclosure indicators, a toolbar) at scale 2, drawn by the view renderer, against cairo and
// pango alone filling, stroking and drawing the same rectangles and texts on the same surface in
// the same process, in turns. Both keep their text layouts from frame to frame: the frame is
// the same screen drawn again, with no text laid out anew on either side.
#include "platform/foundation/RunLoop.h"
#include "platform/render/Snapshot.h"
#include "platform/render/ViewRenderer.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWindow.h"

#include "support/PairedRuns.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr double Scale = 2;
constexpr int Rows = 10;
constexpr double RowHeight = 37.2;
const std::vector<std::string> ToolbarTitles { "Play", "Stop", "Edit" };

std::string Title(int row) { return "Track title number " + std::to_string(row + 1); }
std::string Detail(int row) { return "Artist " + std::to_string(row + 1) + " - Album of the year"; }

class Rows10 : public UITableViewDataSource {
public:
    int numberOfRowsInSection(const Ref<UITableView>&, int) override { return Rows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(
        const Ref<UITableView>&, const NSIndexPath& path) override
    {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, std::nullopt);
        cell->textLabel()->setText(Title(path.row));
        cell->detailTextLabel()->setText(Detail(path.row));
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        return cell;
    }
};

// GCC 12 at -O3 misreads the virtual-base arithmetic of shared views as out of bounds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
// The views live for the whole run, on the thread that became the main thread.
struct Scene {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;

    Scene()
    {
        RunLoop::Main().Post([] { RunLoop::Main().Stop(); });
        RunLoop::Main().Run();
        window = std::make_shared<UIWindow>();
        window->setBackgroundColor(UIColor::whiteColor());
        auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 20, 320, 44));
        auto item = std::make_shared<UINavigationItem>(std::string("Now Playing"));
        item->setRightBarButtonItem(
            std::make_shared<UIBarButtonItem>(std::string("Done"), UIBarButtonItemStyleDone));
        bar->setItems({ item });
        window->addSubview(bar);
        table = std::make_shared<UITableView>(
            CGRectMake(0, 64, 320, Rows * RowHeight), UITableViewStylePlain);
        table->setRowHeight(RowHeight);
        window->addSubview(table);
        table->setDataSource(std::make_shared<Rows10>());
        table->reloadData();
        auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 436, 320, 44));
        std::vector<std::shared_ptr<UIBarButtonItem>> items;
        for (const auto& t : ToolbarTitles)
            items.push_back(std::make_shared<UIBarButtonItem>(t, UIBarButtonItemStylePlain));
        toolbar->setItems(items);
        window->addSubview(toolbar);
        window->makeKeyAndVisible();
    }
};

#pragma GCC diagnostic pop

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

cairo_surface_t* NewSurface()
{
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(320 * Scale), int(480 * Scale));
}

void Fill(cairo_t* cr, double x, double y, double w, double h, double r, double g, double b)
{
    cairo_set_source_rgb(cr, r, g, b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// The baseline's texts, laid out on the first frame and kept for the later ones, as our
// renderer keeps its layouts.
class KeptTexts {
public:
    ~KeptTexts()
    {
        for (PangoLayout* layout : layouts)
            g_object_unref(layout);
    }

    void Text(cairo_t* cr, const std::string& text, const char* font, double x, double y, double w)
    {
        if (next == layouts.size()) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            PangoFontDescription* d = pango_font_description_from_string(font);
            pango_layout_set_font_description(layout, d);
            pango_font_description_free(d);
            pango_layout_set_width(layout, int(w * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_text(layout, text.c_str(), -1);
            layouts.push_back(layout);
        }
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layouts[next++]);
    }

    void NextFrame() { next = 0; }

private:
    std::vector<PangoLayout*> layouts;
    std::size_t next = 0;
};

void BaselineFrame(cairo_surface_t* surface)
{
    static KeptTexts texts;
    texts.NextFrame();
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, Scale, Scale);
    Fill(cr, 0, 0, 320, 480, 1, 1, 1);
    Fill(cr, 0, 20, 320, 44, 0.07, 0.49, 0.60);
    cairo_set_source_rgb(cr, 1, 1, 1);
    texts.Text(cr, "Now Playing", "DejaVu Sans Bold 17px", 80, 30, 160);
    cairo_save(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 290, 42, 15, 0, 6.283);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.07, 0.49, 0.60);
    texts.Text(cr, "Done", "DejaVu Sans Bold 13px", 270, 34, 40);
    for (int row = 0; row < Rows; ++row) {
        double y = 64 + row * RowHeight;
        Fill(cr, 0, y, 320, RowHeight, 1, 1, 1);
        cairo_set_source_rgb(cr, 0, 0, 0);
        texts.Text(cr, Title(row), "DejaVu Sans 17px", 10, y + 2, 270);
        texts.Text(cr, Detail(row), "DejaVu Sans 17px", 10, y + 20, 270);
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
        cairo_move_to(cr, 302, y + RowHeight / 2 - 5);
        cairo_line_to(cr, 307, y + RowHeight / 2);
        cairo_line_to(cr, 302, y + RowHeight / 2 + 5);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        Fill(cr, 10, y + RowHeight - 1, 310, 1, 0.84, 0.85, 0.86);
    }
    Fill(cr, 0, 436, 320, 44, 0.95, 0.96, 0.96);
    Fill(cr, 0, 436, 320, 1, 0.84, 0.85, 0.86);
    cairo_set_source_rgb(cr, 0.07, 0.49, 0.60);
    for (std::size_t i = 0; i < ToolbarTitles.size(); ++i)
        texts.Text(cr, ToolbarTitles[i], "DejaVu Sans Bold 13px", 15 + 60.0 * i, 450, 50);
    Fill(cr, 0, 0, 320, 20, 0.08, 0.09, 0.10);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

void OurFrame(cairo_surface_t* surface)
{
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, Scale, Scale);
    render::DrawScreen(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

// Each iteration times a batch of frames of each kind, in turns.
constexpr int FramesPerBatch = 50;

void FullScreenFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    benchmark::DoNotOptimize(scene);
    cairo_surface_t* surface = NewSurface();
    auto batch = [&](void (*frame)(cairo_surface_t*)) {
        auto start = bench::BenchClock::now();
        for (int i = 0; i < FramesPerBatch; ++i)
            frame(surface);
        return bench::MillisecondsSince(start) * 1000.0 / FramesPerBatch;
    };
    bench::PairedRuns runs;
    // Fonts and glyph caches are filled once before anything is timed.
    batch(&BaselineFrame);
    batch(&OurFrame);
    for (auto _ : state)
        bench::MeasurePair(
            runs, [&] { return batch(&OurFrame); }, [&] { return batch(&BaselineFrame); });
    cairo_surface_destroy(surface);
    runs.Report(
        state, "us per frame", "cairo and pango alone drawing the same shapes and kept texts");
}
BENCHMARK(FullScreenFrame)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
