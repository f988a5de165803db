#include "platform/media/LibAv.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/Once.h"

namespace media::detail {

namespace {

#define MEDIA_STRINGIFY_(x) #x
#define MEDIA_STRINGIFY(x) MEDIA_STRINGIFY_(x)

// The versions the headers describe: another major version has another interface.
constexpr const char* kAvformat = "libavformat.so." MEDIA_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." MEDIA_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvutil = "libavutil.so." MEDIA_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);

void* open(const char* soname) {
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) LOG_ERROR("media: cannot load {}: {}", soname, ::dlerror());
    return handle;
}

// Null when a library or an entry point is missing. The libraries stay loaded for the process.
const LibAv* load() {
    static LibAv lib;
    void* avutil = open(kAvutil);
    void* avcodec = avutil ? open(kAvcodec) : nullptr;
    void* avformat = avcodec ? open(kAvformat) : nullptr;
    if (!avformat) return nullptr;
    bool complete = true;
#define MEDIA_LIBAV_RESOLVE(library, name)                                   \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
    if (!lib.name) {                                                         \
        LOG_ERROR("media: lib" #library " has no {}", #name);                \
        complete = false;                                                    \
    }
    MEDIA_LIBAV_FUNCTIONS(MEDIA_LIBAV_RESOLVE)
#undef MEDIA_LIBAV_RESOLVE
    if (!complete) return nullptr;
    // The libraries print to stderr by default; our own log lines say what matters.
    lib.av_log_set_level(AV_LOG_QUIET);
    return &lib;
}

bool playable(const AVStream& stream) {
    if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) return false;  // cover art
    const AVCodecParameters& par = *stream.codecpar;
    if (par.codec_type == AVMEDIA_TYPE_VIDEO) return par.width > 0 && par.height > 0;
    if (par.codec_type == AVMEDIA_TYPE_AUDIO)
        return par.sample_rate > 0 && par.ch_layout.nb_channels > 0;
    return false;
}

// The MP3 reader takes any bytes for a stream of sound; only what it finds in them tells.
AVFormatContext* openAs(const LibAv& av, const std::string& path, const char* container) {
    const AVInputFormat* format = av.av_find_input_format(container);
    if (!format) return nullptr;
    AVDictionary* options = nullptr;
    av.av_dict_set(&options, "probesize", std::to_string(kProbeBytes).c_str(), 0);
    AVFormatContext* ctx = nullptr;
    const int opened = av.avformat_open_input(&ctx, path.c_str(), format, &options);
    av.av_dict_free(&options);
    if (opened < 0) return nullptr;
    bool any = false;
    if (av.avformat_find_stream_info(ctx, nullptr) >= 0)
        for (unsigned i = 0; i < ctx->nb_streams && !any; ++i) any = playable(*ctx->streams[i]);
    if (!any) av.avformat_close_input(&ctx);
    return ctx;
}

}  // namespace

AVFormatContext* openPlayedContainer(const LibAv& av, const std::string& path) {
    for (const char* container : kPlayedContainers)
        if (AVFormatContext* ctx = openAs(av, path, container)) return ctx;
    return nullptr;
}

const LibAv* libAv() {
    static base::Once once;
    static const LibAv* lib = nullptr;
    once([] { lib = load(); });
    return lib;
}

}  // namespace media::detail
