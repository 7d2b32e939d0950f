// The game against a sound server: starting it, presses on cells, the board and the headline read back.
#include "server_game.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <stdexcept>

#include "board_pictures.h"

namespace sound_e2e {
namespace {

constexpr int kCellWidthPx = 106;
constexpr int kCellMiddleY = 212;

// Adds half a width to land mid-cell: cell 2 gives the inset plus 212 plus 53, so 265 pixels right
// of the inset. The cell number is not checked against the board.
int CellX(int cell)
{
    return game_e2e::kInsetPx + kCellWidthPx * cell + kCellWidthPx / 2;
}

// Hands on the loader's reference without copying, so River(), Bee() and Mee() can be called
// freely in loops and their addresses given to the matcher.
const audio::Pcm& Source(const std::string& file)
{
    return audio::LoadWavOnce(std::string(VUSK_SOUNDS_DIR) + "/" + file);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Backend& backend)
{
    return out << backend.name;
}

const std::vector<Move>& Solution()
{
    static const std::vector<Move> moves{{2, 3}, {4, 2}, {5, 4}, {3, 5}, {1, 3}, {0, 1}, {2, 0}, {4, 2},
                                         {6, 4}, {5, 6}, {3, 5}, {1, 3}, {2, 1}, {4, 2}, {3, 4}};
    return moves;
}

// Replays the moves on a text board, because a move holds only cells, not the colour of the sheep.
// {2, 3} finds W at 2, gives "bee" and leaves "WW.WBBB"; {4, 2} then finds B at 4 and gives "mee".
std::vector<std::string> BleatsOfSolution()
{
    std::string board = "WWW.BBB";
    std::vector<std::string> bleats;
    for (const Move& m : Solution()) {
        bleats.push_back(board[static_cast<std::size_t>(m.from)] == 'W' ? "bee" : "mee");
        // Must follow the lookup above: after the swap the from cell holds the free cell's dot.
        std::swap(board[static_cast<std::size_t>(m.from)], board[static_cast<std::size_t>(m.to)]);
    }
    return bleats;
}

const audio::Pcm& River()
{
    return Source("river.wav");
}
const audio::Pcm& Bee()
{
    return Source("bee.wav");
}
const audio::Pcm& Mee()
{
    return Source("mee.wav");
}

std::vector<audio::Segment> Heard(const audio::Pcm& recording)
{
    return audio::Segments(recording, 0, {{"river", &River(), true}, {"bee", &Bee(), false}, {"mee", &Mee(), false}});
}

audio::Pcm Recording(const e2e::Recorder& recorder)
{
    const std::vector<unsigned char> bytes = recorder.Bytes();
    return audio::FromS16(bytes.data(), bytes.size());
}

void Keep(const e2e::Recorder& recorder, const std::string& name)
{
    const char* folder = std::getenv("VUSK_KEEP_SOUND");
    if (folder == nullptr)
        return;
    const std::vector<unsigned char> bytes = recorder.Bytes();
    // The stream does not create the folder, and a recording kept earlier under the same name is
    // overwritten.
    std::ofstream(std::string(folder) + "/" + name + ".raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::size_t FramesIn(std::chrono::duration<double> span)
{
    // A part of a frame is dropped; half a second at 44.1 kHz is 22050 frames.
    return static_cast<std::size_t>(span.count() * audio::kRateHz);
}

bool RiverHeardFirst(const e2e::Recorder& recorder, std::chrono::milliseconds timeout)
{
    return e2e::WaitUntil(
        [&] {
            // Each poll matches the whole recording afresh, since a river still growing may be too
            // short on the last look. Anything else heard ahead of it keeps the answer false.
            const std::vector<audio::Segment> heard = Heard(Recording(recorder));
            return !heard.empty() && heard[0].name == "river" && heard[0].frames > FramesIn(std::chrono::milliseconds(500));
        },
        timeout);
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, while a last line without one still counts: "a\nb" and
    // "a\nb\n" both give two.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

ServerGame::ServerGame(const e2e::SoundServer& server, const Backend& backend)
    : ServerGame([&] {
          e2e::Environment env = server.ClientEnvironment();
          env.emplace_back("SDL_AUDIODRIVER", backend.driver);
          return env;
      }())
{
}

// Members are built in the order the class declares them: the game and the client both need the
// display first. Destruction runs in reverse, so the X server goes last.
ServerGame::ServerGame(const e2e::Environment& soundEnvironment)
    : xvfb_(std::make_unique<e2e::Xvfb>()),
      game_(std::make_unique<e2e::Process>(std::vector<std::string>{VUSK_EXE}, xvfb_->SdlEnvironment(soundEnvironment))),
      x_(std::make_unique<e2e::XClient>(xvfb_->Display()))
{
    const std::optional<e2e::WindowId> found = x_->FindWindow("Z O D I");
    if (!found)
        throw std::runtime_error("the game showed no window; it said:\n" + game_->Output());
    window_ = *found;
}

void ServerGame::Click(int cell)
{
    x_->Click(window_, CellX(cell), kCellMiddleY);
}

void ServerGame::MoveWhite()
{
    Click(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a player's pace, not a wait for the game
    PressAndRelease(3);
}

e2e::Recorder::Clock::time_point ServerGame::PressAndRelease(int cell)
{
    x_->Move(window_, CellX(cell), kCellMiddleY);
    // Taken after the pointer has moved and just before the press, so a delay measured from it
    // leaves out the pointer's travel.
    const auto pressed = e2e::Recorder::Clock::now();
    x_->Press(window_, CellX(cell), kCellMiddleY);
    x_->Release(window_, CellX(cell), kCellMiddleY);
    return pressed;
}

std::string ServerGame::Board()
{
    return game_e2e::ShownBoard(x_->Screenshot(window_));
}

int ServerGame::HeadlinePixels()
{
    // One picture serves both counts, so a blink between them cannot skew the sum.
    const e2e::Image shot = x_->Screenshot(window_);
    return game_e2e::CountColour(shot, 0, 0, 765, 76, game_e2e::kRed) +
           game_e2e::CountColour(shot, 0, 0, 765, 76, game_e2e::kYellow);
}

} // namespace sound_e2e
