// Font lookup through fontconfig with a character-coverage check, and line layout over SDL_ttf.
#include "Text.h"
#include "Exception.h"

#include <fontconfig/fontconfig.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <tuple>

namespace vcl::text {
namespace {

// Where the fonts are: the folders and caches of the desktop's own configuration, with the Windows
// families the layouts ask for mapped to metric-compatible or close free faces. Only the font list is
// wanted, not the desktop's rules for rendering: this reads in a tenth of the time the full
// configuration takes (its fifty files of XML), and finds the same faces for these families.
constexpr const char* kConfig = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
)";
constexpr const char* kAliases = R"(
  <alias binding="same"><family>MS Sans Serif</family>
    <prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Microsoft Sans Serif</family>
    <prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Arial</family>
    <prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Comic Sans MS</family>
    <prefer><family>Comfortaa</family><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
)";

// Larger faces are drawn at this size; no window holds a larger one.
constexpr long long kMaxFacePixels = 8192;

// A face as fontconfig found it for a request.
struct Found {
    std::string file;
    int index;
    bool syntheticBold;
};

struct FaceKey {
    std::string file;
    int index;
    int pixels;
    bool syntheticBold;
    auto operator<=>(const FaceKey&) const = default;
};

struct FaceCloser {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};

// A font file mapped into memory once: FreeType then reads glyphs without a seek and a read each.
struct MappedFile {
    void* data = MAP_FAILED;
    std::size_t size = 0;
};

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;

struct Cache {
    // The configuration, loaded on a thread of its own (StartFontLookup) and waited for by the
    // first lookup; it lives until the faces are released, and is loaded again for a later lookup.
    std::future<FcConfig*> loading;
    ConfigPtr config;
    std::map<std::string, MappedFile> files;
    std::map<FaceKey, std::unique_ptr<TTF_Font, FaceCloser>> faces;
    // (family, height, style, text) -> the face found, so that a label's text is looked up once.
    std::map<std::tuple<std::string, int, unsigned, std::string>, Found> found;
};

// Lives to the end of the process: the application object releases the faces while it shuts down.
Cache& TheCache()
{
    static Cache* cache = new Cache;
    return *cache;
}

// The configuration of the font list as above; FONTCONFIG_FILE or FONTCONFIG_PATH name a complete
// one of the user's, which is then read instead. Never the process's current configuration, which
// others in the process (Wayland decorations) may use: each lookup names this one.
FcConfig* LoadFontconfig()
{
    const bool usersOwn = std::getenv("FONTCONFIG_FILE") != nullptr || std::getenv("FONTCONFIG_PATH") != nullptr;
    ConfigPtr config(usersOwn ? FcInitLoadConfigAndFonts() : FcConfigCreate());
    if (!config)
        return nullptr;
    const std::string text = (usersOwn ? std::string(R"(<?xml version="1.0"?>
<fontconfig>)") : std::string(kConfig)) + kAliases;
    if (!FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(text.c_str()), FcFalse) ||
        (!usersOwn && !FcConfigBuildFonts(config.get())))
        return nullptr;
    return config.release();
}

FcConfig* Config(Cache& cache)
{
    if (!cache.config) {
        cache.config.reset(cache.loading.valid() ? cache.loading.get() : LoadFontconfig());
        if (!cache.config)
            throw Exception("couldn't start fontconfig");
    }
    return cache.config.get();
}

struct CharSetDeleter {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::unique_ptr<FcCharSet, CharSetDeleter> CharsetOf(std::string_view utf8)
{
    std::unique_ptr<FcCharSet, CharSetDeleter> cs(FcCharSetCreate());
    const auto* p = reinterpret_cast<const FcChar8*>(utf8.data());
    int left = static_cast<int>(utf8.size());
    while (left > 0) {
        FcChar32 ch = 0;
        const int n = FcUtf8ToUcs4(p, &ch, left);
        if (n <= 0)
            break;
        if (ch >= 0x20)
            FcCharSetAddChar(cs.get(), ch);
        p += n;
        left -= n;
    }
    return cs;
}

TTF_Font* OpenFace(Cache& cache, const FaceKey& key)
{
    auto it = cache.faces.find(key);
    if (it != cache.faces.end())
        return it->second.get();
    MappedFile& file = cache.files[key.file];
    if (file.data == MAP_FAILED) {
        const int fd = open(key.file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && fstat(fd, &info) == 0 && info.st_size > 0) {
            file.size = static_cast<std::size_t>(info.st_size);
            file.data = mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE, fd, 0);
        }
        if (fd >= 0)
            close(fd);
        if (file.data == MAP_FAILED)
            return nullptr;
    }
    SDL_RWops* bytes = SDL_RWFromConstMem(file.data, static_cast<int>(file.size));
    TTF_Font* face = bytes ? TTF_OpenFontIndexRW(bytes, 1, key.pixels, key.index) : nullptr;
    if (face == nullptr)
        return nullptr;
    if (key.syntheticBold)
        TTF_SetFontStyle(face, TTF_STYLE_BOLD);
    TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
    cache.faces.emplace(key, face);
    return face;
}

} // namespace

void StartFontLookup()
{
    Cache& cache = TheCache();
    if (!cache.config && !cache.loading.valid())
        cache.loading = std::async(std::launch::async, LoadFontconfig);
}

TTF_Font* FaceFor(const TFont& font, std::string_view utf8, int scale)
{
    Cache& cache = TheCache();
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw Exception(std::string("couldn't start the font renderer: ") + TTF_GetError());
    const bool bold = (font.Style() & fsBold) != 0;
    // In 64 bits: the most negative height has no positive int.
    const long long height = font.Height();
    const int pixels = static_cast<int>(std::min(height < 0 ? -height : height > 0 ? height : 13, kMaxFacePixels));
    // Drawn larger, not enlarged: at a larger scale the glyphs are rendered at the device size.
    auto request = std::make_tuple(font.Name(), font.Height(), font.Style(), std::string(utf8));
    if (auto it = cache.found.find(request); it != cache.found.end()) {
        const Found& f = it->second;
        if (TTF_Font* face = OpenFace(cache, FaceKey{f.file, f.index, scale * pixels, f.syntheticBold}))
            return face;
    }

    FcConfig* config = Config(cache);
    auto wanted = CharsetOf(utf8);
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(font.Name().c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, (font.Style() & fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, FontSetDeleter> sorted(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));

    // The first face that covers the whole text wins; failing that, the one that misses least.
    TTF_Font* best = nullptr;
    Found bestFound;
    FcChar32 bestMissing = ~FcChar32{0};
    for (int i = 0; sorted && i < sorted->nfont && bestMissing != 0; ++i) {
        FcPattern* candidate = sorted->fonts[i];
        FcChar8* file = nullptr;
        FcCharSet* covers = nullptr;
        FcBool scalable = FcFalse;
        if (FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetCharSet(candidate, FC_CHARSET, 0, &covers) != FcResultMatch ||
            (FcPatternGetBool(candidate, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable))
            continue;
        const FcChar32 missing = FcCharSetSubtractCount(wanted.get(), covers);
        if (missing >= bestMissing)
            continue;
        int index = 0, weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
        FcPatternGetInteger(candidate, FC_WEIGHT, 0, &weight);
        Found f{reinterpret_cast<const char*>(file), index, bold && weight < FC_WEIGHT_DEMIBOLD};
        if (TTF_Font* face = OpenFace(cache, FaceKey{f.file, f.index, scale * pixels, f.syntheticBold})) {
            best = face;
            bestFound = std::move(f);
            bestMissing = missing;
        }
    }
    if (best == nullptr)
        throw Exception("no usable font for \"" + font.Name() + "\" is installed");
    cache.found.insert_or_assign(std::move(request), std::move(bestFound));
    return best;
}

int TextWidth(TTF_Font* face, std::string_view utf8)
{
    if (utf8.empty())
        return 0;
    int w = 0, h = 0;
    TTF_SizeUTF8(face, std::string(utf8).c_str(), &w, &h);
    return w;
}

int LineHeight(TTF_Font* face)
{
    return TTF_FontAscent(face) - TTF_FontDescent(face);
}

std::vector<std::string> WrapLines(TTF_Font* face, std::string_view utf8, int width)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos)
            end = utf8.size();
        std::string_view paragraph = utf8.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.remove_suffix(1);

        // A line's width is the sum of its words' widths, each measured with the blank before it:
        // nothing is shaped across a blank, and a paragraph is measured once, not once per word.
        std::string line;
        long long lineWidth = 0; // a long enough caption's words add up beyond an int
        std::size_t pos = 0;
        while (pos < paragraph.size()) {
            std::size_t blank = paragraph.find(' ', pos);
            if (blank == std::string_view::npos)
                blank = paragraph.size();
            const std::string word(paragraph.substr(pos, blank - pos));
            const int spaced = word.empty() ? 0 : TextWidth(face, " " + word);
            if (!line.empty() && !word.empty() && lineWidth + spaced > width) {
                lines.push_back(line);
                line = word;
                lineWidth = TextWidth(face, word);
            } else if (line.empty()) {
                line = word;
                lineWidth = TextWidth(face, word);
            } else {
                line += " " + word;
                lineWidth += spaced;
            }
            pos = blank + 1;
        }
        lines.push_back(line);
        if (end == utf8.size())
            break;
        start = end + 1;
    }
    return lines;
}

SurfacePtr RenderLine(TTF_Font* face, std::string_view utf8, TColor color)
{
    if (utf8.empty())
        return nullptr;
    SurfacePtr s(TTF_RenderUTF8_Blended(face, std::string(utf8).c_str(), ToSdlColor(color)));
    CheckSdl(s != nullptr, "couldn't draw text");
    return s;
}

std::string StripAccelerator(std::string_view caption, int* markedOffset)
{
    std::string out;
    int marked = -1;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && marked < 0)
                marked = static_cast<int>(out.size());
        }
        out += caption[i];
    }
    if (markedOffset != nullptr)
        *markedOffset = marked;
    return out;
}

void ReleaseFaces()
{
    Cache& cache = TheCache();
    if (cache.faces.empty() && cache.files.empty() && !cache.config && !cache.loading.valid())
        return;
    cache.faces.clear();
    for (auto& [name, file] : cache.files)
        munmap(file.data, file.size);
    cache.files.clear();
    if (cache.loading.valid())
        cache.config.reset(cache.loading.get());
    cache.config.reset();
    // The faces' glyphs and the configuration were many small blocks among others: give their pages
    // back, or they would stay with the process as free heap.
    malloc_trim(0);
}

} // namespace vcl::text
