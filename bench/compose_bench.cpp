// Painting the main window: memcpy of a frame, the game's Repaint and the direct-SDL reference's
// (also at the game's scale, enlarged by SDL_BlitScaled), and one move through CellMouseDown. The
// video driver decides what a paint costs: on SDL's offscreen driver presenting is a no-op, so a
// paint there is the compose alone; on x11 it is compose and present.
#include "Class.h"
#include "Forms.h"
#include "MainUnit.h"
#include "reference_scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The game's window, built as the entry point builds it, with the victory items shown too; and
// the reference's window with the same scene beside it.
struct Stage {
    SDL_Window* referenceWindow = nullptr;
    std::unique_ptr<refscene::Scene> scene;
    // The reference's scene at its designed size, for enlarging into a window at the game's scale.
    vcl::SurfacePtr designed;
};

Stage& TheStage()
{
    static Stage* stage = [] {
        auto* s = new Stage;
        vcl::Application->Initialize();
        vcl::Application->SetTitle(" Vusk ");
        vcl::Application->CreateForm(Form1);
        Form1->Label1->SetVisible(true);
        Form1->Label2->SetVisible(true);
        Form1->Image2->SetVisible(true);
        vcl::Application->ProcessMessages();
        // As large as the game's window: VUSK_SCALE=2 puts both at twice the designed size.
        const int scale = Form1->Scale();
        s->referenceWindow = SDL_CreateWindow("reference", 0, 0, scale * refscene::kClientWidthPx,
                                              scale * refscene::kClientHeightPx, 0);
        SDL_Surface* surface = SDL_GetWindowSurface(s->referenceWindow);
        if (surface == nullptr) {
            std::fprintf(stderr, "no reference window: %s\n", SDL_GetError());
            std::exit(2);
        }
        s->scene = std::make_unique<refscene::Scene>(surface->format);
        s->designed.reset(SDL_CreateRGBSurfaceWithFormat(0, refscene::kClientWidthPx, refscene::kClientHeightPx,
                                                         32, surface->format->format));
        return s;
    }();
    return *stage;
}

void BM_MemcpyFrame(benchmark::State& state)
{
    const std::size_t bytes = std::size_t{refscene::kClientWidthPx} * refscene::kClientHeightPx * 4;
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_VuskRepaint(benchmark::State& state)
{
    TheStage();
    if (Form1->ClientWidth() != refscene::kClientWidthPx)
        state.SkipWithError("the window has been narrowed");
    Form1->Repaint();
    for (auto _ : state)
        Form1->Repaint();
}

void BM_ReferenceRepaint(benchmark::State& state)
{
    Stage& stage = TheStage();
    for (auto _ : state) {
        stage.scene->Compose(SDL_GetWindowSurface(stage.referenceWindow));
        SDL_UpdateWindowSurface(stage.referenceWindow);
    }
}

// What the reference costs when the layers below the sheep are kept composed.
void BM_ReferenceRepaintOverBackground(benchmark::State& state)
{
    Stage& stage = TheStage();
    for (auto _ : state) {
        stage.scene->ComposeOverBackground(SDL_GetWindowSurface(stage.referenceWindow));
        SDL_UpdateWindowSurface(stage.referenceWindow);
    }
}

// The reference at a larger scale: its scene composed at the designed size, then enlarged into the
// window by one plain SDL_BlitScaled (nearest pixel) and presented.
void BM_ReferenceBlitScaled(benchmark::State& state)
{
    Stage& stage = TheStage();
    for (auto _ : state) {
        SDL_Surface* window = SDL_GetWindowSurface(stage.referenceWindow);
        stage.scene->Compose(stage.designed.get());
        SDL_BlitScaled(stage.designed.get(), nullptr, window, nullptr);
        SDL_UpdateWindowSurface(stage.referenceWindow);
    }
}

void BM_PresentOnly(benchmark::State& state)
{
    Stage& stage = TheStage();
    for (auto _ : state)
        SDL_UpdateWindowSurface(stage.referenceWindow);
}

// A white sheep steps from cell 2 to the free cell 3: the second press, timed alone. The sound is
// off in this process, so the bleat returns at once; the board is put back untimed.
void BM_VuskMove(benchmark::State& state)
{
    TheStage();
    ::CellMouseDown(2, vcl::mbLeft); // the first press narrows the window: not part of a move
    ::CellMouseDown(2, vcl::mbLeft);
    for (auto _ : state) {
        ::CellMouseDown(2, vcl::mbLeft);
        const auto start = std::chrono::steady_clock::now();
        ::CellMouseDown(3, vcl::mbLeft);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (Cells[3]->GetKind() != core::ckWhite) {
            state.SkipWithError("the move did not happen");
            break;
        }
        Cells[2]->SetKind(core::ckWhite);
        Cells[3]->SetKind(core::ckFree);
        vcl::Application->ProcessMessages();
    }
}

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_VuskRepaint);
BENCHMARK(BM_ReferenceRepaint);
BENCHMARK(BM_ReferenceRepaintOverBackground);
BENCHMARK(BM_ReferenceBlitScaled);
BENCHMARK(BM_PresentOnly);
BENCHMARK(BM_VuskMove)->UseManualTime()->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    // No sound device in this process: the game then plays silently and a bleat does not wait.
    setenv("SDL_AUDIODRIVER", "none", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
