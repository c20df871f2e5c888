// Image file layer against the bare libraries: loading a series JPEG against TurboJPEG's
// decode alone, and saving a 48-bit ZIP TIFF against libtiff writing the same buffer; and the
// save with metadata that every stack result takes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "imaging/io/BildDatei.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/DateiFormate.h"
#include "imaging/io/FeindlicheDateien.h"

namespace fs = std::filesystem;

namespace {

// The same series frame feeds the load and decode benchmarks, the 48-bit image and the
// hostile-file corpus.
const fs::path jpegFile = fs::path(BRIVEL_DATA_DIR) / "pcb" / "pcb_001.jpg";

// A scratch folder removed when the program ends.
struct Scratch {
    // The process id in the name keeps parallel runs from sharing or removing each other's folder.
    fs::path dir =
        fs::temp_directory_path() / ("brivel_bench_imageio_" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The folder is created on the first call and removed by the static's destructor when the program
// ends. Each call returns a copy of the path.
fs::path tempFolder() {
    static const Scratch scratch;
    return scratch.dir;
}

// The series frame as a 48-bit image (each 8-bit sample widened to 16 bits).
const TIEBitmap& bild48() {
    // If the JPEG cannot be read, the lambda returns an empty bitmap; every user checks IsEmpty
    // and skips.
    static const TIEBitmap b = [] {
        TIEBitmap src, wide;
        std::string err;
        if (!LoadImageFile(jpegFile, src, err)) return wide;
        wide.Allocate(src.Width(), src.Height(), ie48RGB);
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x)
                for (int c = 0; c < 3; ++c)
                    wide.Row<uint16_t>(y)[3 * x + c] =
                        static_cast<uint16_t>(src.ScanLine(y)[3 * x + 2 - c] * 257);
        return wide;
    }();
    return b;
}

void BM_LoadImageFile_Jpeg(benchmark::State& state) {
    for (auto _ : state) {
        TIEBitmap b;
        std::string err;
        if (!LoadImageFile(jpegFile, b, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(b.ScanLine(0));
    }
}
BENCHMARK(BM_LoadImageFile_Jpeg)->Unit(benchmark::kMillisecond);

void BM_TurboJpeg_DecodeOnly(benchmark::State& state) {
    std::ifstream in(jpegFile, std::ios::binary);
    // The file is read into memory before timing. If it is missing, bytes is empty and the
    // benchmark skips.
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    tjhandle h = tjInitDecompress();
    int w = 0, ht = 0, ss = 0, cs = 0;
    if (bytes.empty() ||
        tjDecompressHeader3(h, bytes.data(), bytes.size(), &w, &ht, &ss, &cs) != 0) {
        state.SkipWithError("sample JPEG missing");
        tjDestroy(h);
        return;
    }
    // A 3-byte BGR pixel with a pitch of w * 3 matches the decode call below; the buffer is
    // allocated once outside the loop.
    std::vector<unsigned char> out(static_cast<size_t>(w) * ht * 3);
    for (auto _ : state) {
        tjDecompress2(h, bytes.data(), bytes.size(), out.data(), w, w * 3, ht, TJPF_BGR, 0);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(h);
}
BENCHMARK(BM_TurboJpeg_DecodeOnly)->Unit(benchmark::kMillisecond);

void BM_SaveImageFile_Tiff48Zip(benchmark::State& state) {
    const TIEBitmap& b = bild48();
    if (b.IsEmpty()) {
        state.SkipWithError("sample JPEG missing");
        return;
    }
    const fs::path out = tempFolder() / "ours.tif";
    for (auto _ : state) {
        std::string err;
        // The same output path is overwritten each iteration.
        if (!SaveImageFile(out, b, err)) state.SkipWithError(err.c_str());
    }
    // This is the size of the file left by the last save.
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_SaveImageFile_Tiff48Zip)->Unit(benchmark::kMillisecond);

// The save a stack makes of each result: the same image with a few EXIF fields, ZIP (argument 1)
// or uncompressed (0: the file path's own cost). Counters per save: "writes" (write calls, from
// /proc/self/io), "cpu_ms" (CPU time of all threads) and "faults" (page faults).
void BM_SaveImageFileWithMetadata_Tiff48(benchmark::State& state) {
    const TIEBitmap& b = bild48();
    if (b.IsEmpty()) {
        state.SkipWithError("sample JPEG missing");
        return;
    }
    BildMetadaten md;
    md.artist = md.xpAuthor = "bench";
    md.software = "\\brivel";
    md.dateTime = md.dateTimeOriginal = "2025:01:02 03:04:05";
    SaveOptions opt;
    // A non-zero argument selects ZIP, zero no compression; the label names which one ran.
    opt.tiffCompression = state.range(0) ? TiffCompression::Zip : TiffCompression::None;
    state.SetLabel(state.range(0) ? "ZIP" : "uncompressed");
    const fs::path out = tempFolder() / "meta.tif";
    // The file holds "key: value" pairs, and the lambda returns the value after "syscw:". If the
    // file cannot be read or the key is absent, it returns 0, and the writes counter then shows 0.
    const auto schreibAufrufe = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        long long v = 0;
        while (io >> key >> v)
            if (key == "syscw:") return v;
        return 0LL;
    };
    const auto nutzung = [] {
        rusage u{};
        ::getrusage(RUSAGE_SELF, &u);
        return u;
    };
    // User plus system time of the whole process in milliseconds, so threads inside the encoder
    // are counted too.
    const auto cpuMs = [](const rusage& u) {
        const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        return ms(u.ru_utime) + ms(u.ru_stime);
    };
    // The readings are taken outside the loop, and the counters divide their difference by the
    // iteration count.
    const long long schreibenVorher = schreibAufrufe();
    const rusage vorher = nutzung();
    for (auto _ : state) {
        std::string err;
        if (!SaveImageFileWithMetadata(out, b, md, err, opt)) state.SkipWithError(err.c_str());
    }
    const rusage nachher = nutzung();
    // At least 1, so a run with no iterations does not divide by zero.
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["writes"] = static_cast<double>(schreibAufrufe() - schreibenVorher) / n;
    state.counters["cpu_ms"] = (cpuMs(nachher) - cpuMs(vorher)) / n;
    // Only minor faults are counted.
    state.counters["faults"] = static_cast<double>(nachher.ru_minflt - vorher.ru_minflt) / n;
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_SaveImageFileWithMetadata_Tiff48)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same encode into memory: no file, fsync or rename.
void BM_TiffEncode48Zip_NoSync(benchmark::State& state) {
    const TIEBitmap& b = bild48();
    if (b.IsEmpty()) {
        state.SkipWithError("sample JPEG missing");
        return;
    }
    // The output buffer lives outside the loop; the bytes counter reports the last encode's size.
    DateiBytes bytes;
    for (auto _ : state) {
        std::string err;
        if (!DateiBildKodieren("TIFF", b, SaveOptions{}, bytes, err))
            state.SkipWithError(err.c_str());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_TiffEncode48Zip_NoSync)->Unit(benchmark::kMillisecond);

// libtiff writing the bitmap's rows itself: same tags, strips and compression.
void BM_LibTiff_Write48Zip(benchmark::State& state) {
    const TIEBitmap& b = bild48();
    // The strip write below reads rows × RowLen bytes starting at one scanline. The check makes
    // each row exactly three 16-bit samples per pixel, matching the rows libtiff expects.
    if (b.IsEmpty() || b.RowLen() != b.Width() * 6) {
        state.SkipWithError("sample JPEG missing");
        return;
    }
    const fs::path out = tempFolder() / "libtiff.tif";
    // This targets strips of about 256 KiB. A 4000-pixel row is 24,000 bytes, so 262,144 / 24,000
    // gives 10 rows per strip. The max with 1 keeps a row wider than 256 KiB at one row per strip.
    const uint32_t rps = std::max<uint32_t>(1, (256u << 10) / (b.Width() * 6));
    for (auto _ : state) {
        TIFF* t = TIFFOpen(out.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, b.Width());
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, b.Height());
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
        // y steps by whole strips and s counts them. The last strip takes only the rows left: a
        // height of 3005 with 10 rows per strip ends with a strip of 5 rows.
        for (uint32_t y = 0, s = 0; y < static_cast<uint32_t>(b.Height()); y += rps, ++s) {
            const uint32_t rows = std::min<uint32_t>(rps, b.Height() - y);
            TIFFWriteEncodedStrip(t, s, const_cast<uint8_t*>(b.ScanLine(static_cast<int>(y))),
                                  static_cast<tmsize_t>(rows) * b.RowLen());
        }
        TIFFClose(t);
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_LibTiff_Write48Zip)->Unit(benchmark::kMillisecond);

// Each hostile file of the test corpus loaded in a child process of its own: wall time and
// the child's peak memory; the worst of each is reported, every file (with its size and the
// refusal's message) on stderr. Goal: no file under 1 MB costs more than 512 MB or 5 s.
void BM_HostileFiles_Worst(benchmark::State& state) {
    const fs::path dir = tempFolder() / "hostile";
    fs::create_directories(dir);
    // The hostile files are generated once into their own subfolder, from the series JPEG.
    const auto faelle = feindlich::erzeugen(dir, jpegFile);
    double worstMs = 0, worstMb = 0;
    for (auto _ : state) {
        for (const auto& f : faelle) {
            const auto t0 = std::chrono::steady_clock::now();
            // Each load runs in a forked child, so a crash or a huge allocation stays in the
            // child, and the child's own peak memory can be read.
            const pid_t pid = ::fork();
            if (pid == 0) {
                // The child prints the loader's message.
                const auto r = feindlich::laden(dir / f.name, f.alsNutzer);
                std::fprintf(stderr, "    %s\n", r.second.c_str());
                ::_exit(r.first ? 1 : 0);
            }
            int status = 0;
            rusage ru{};
            ::wait4(pid, &status, 0, &ru);
            // The time spans fork through wait, so it includes process start-up, not just the
            // load.
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            // On Linux, ru_maxrss is in kilobytes, so dividing by 1024 gives MB.
            const double mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
            worstMs = std::max(worstMs, ms);
            worstMb = std::max(worstMb, mb);
            std::error_code ec;
            // A case that is not a regular file is reported with size 0.
            const auto bytes = fs::is_regular_file(dir / f.name, ec)
                                   ? static_cast<double>(fs::file_size(dir / f.name, ec))
                                   : 0.0;
            std::fprintf(
                stderr, "%-22s %10.0f bytes %s %7.1f ms %7.1f MB peak\n", f.name.c_str(), bytes,
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "refused" : "LOADED ", ms, mb);
        }
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["worst_peak_MB"] = worstMb;
    state.counters["files"] = static_cast<double>(faelle.size());
}
// One iteration is enough, because the worst-case values are maxima over the files, not a timing
// average.
BENCHMARK(BM_HostileFiles_Worst)->Unit(benchmark::kMillisecond)->Iterations(1);

// How densely each TIFF codec packs a flat 6000 x 4000 image in one strip (decoded bytes per
// byte of the strip), written by libtiff with its default settings (a tag for the variants
// named), and whether the load accepts the file: one line per codec and depth on stderr. "refused" counts the files the load refuses.
void BM_FlatTiffOneStrip(benchmark::State& state) {
    // Where tag is non-zero, that field is set to wert after the compression, for the variants
    // that need one.
    struct Codec {
        const char* name;
        uint16_t compression;
        uint32_t tag;
        int wert;
    };
    const Codec codecs[] = {
        {"LZW", COMPRESSION_LZW, 0, 0},
        {"deflate", COMPRESSION_ADOBE_DEFLATE, 0, 0},
        {"zstd", COMPRESSION_ZSTD, 0, 0},
        {"LZMA", COMPRESSION_LZMA, 0, 0},
        {"PackBits", COMPRESSION_PACKBITS, 0, 0},
        {"JPEG", COMPRESSION_JPEG, 0, 0},
        {"PixarLog", COMPRESSION_PIXARLOG, 0, 0},
        {"WebP", COMPRESSION_WEBP, 0, 0},
        {"WebP lossless", COMPRESSION_WEBP, TIFFTAG_WEBP_LOSSLESS, 1},
        {"LERC", COMPRESSION_LERC, 0, 0},
        {"CCITT RLE", COMPRESSION_CCITTRLE, 0, 0},
        {"G3", COMPRESSION_CCITTFAX3, 0, 0},
        {"G3 2-D", COMPRESSION_CCITTFAX3, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING},
        {"G4", COMPRESSION_CCITTFAX4, 0, 0},
        {"JBIG", COMPRESSION_JBIG, 0, 0},
    };
    struct Tiefe {
        uint16_t bps, spp;
    };
    // The pairs are bits per sample and samples per pixel: 1-bit bilevel, 8 and 16-bit grey, and 8
    // and 16-bit RGB.
    const Tiefe tiefen[] = {{1, 1}, {8, 1}, {8, 3}, {16, 1}, {16, 3}};
    const uint32_t w = 6000, h = 4000;
    const fs::path file = tempFolder() / "flat.tif";
    int refused = 0;
    for (auto _ : state) {
        refused = 0;
        for (const Codec& c : codecs) {
            // Codecs not built into the linked libtiff are left out, so the list of lines depends
            // on the build.
            if (!TIFFIsCODECConfigured(c.compression)) continue;
            const bool bilevel = c.compression == COMPRESSION_CCITTRLE ||
                                 c.compression == COMPRESSION_CCITTFAX3 ||
                                 c.compression == COMPRESSION_CCITTFAX4 ||
                                 c.compression == COMPRESSION_JBIG;
            for (const Tiefe& t : tiefen) {
                // The fax and JBIG codecs are paired only with 1-bit depth, and all other codecs
                // only with deeper samples.
                if (bilevel != (t.bps == 1)) continue;
                // JPEG runs only at 8 bits, and WebP only at 8-bit RGB.
                if ((c.compression == COMPRESSION_JPEG && t.bps != 8) ||
                    (c.compression == COMPRESSION_WEBP && (t.bps != 8 || t.spp != 3)))
                    continue;
                TIFF* tif = TIFFOpen(file.c_str(), "w");
                if (!tif) continue;
                TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
                TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
                TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bps);
                TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.spp);
                // Three samples are written as RGB, bilevel as min-is-white, and other grey as
                // min-is-black.
                TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                             t.spp == 3   ? PHOTOMETRIC_RGB
                             : bilevel ? PHOTOMETRIC_MINISWHITE
                                       : PHOTOMETRIC_MINISBLACK);
                TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
                TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
                if (c.tag) TIFFSetField(tif, c.tag, c.wert);
                if (c.compression == COMPRESSION_PIXARLOG)
                    TIFFSetField(tif, TIFFTAG_PIXARLOGDATAFMT,
                                 t.bps == 8 ? PIXARLOGDATAFMT_8BIT : PIXARLOGDATAFMT_16BIT);
                // Rows per strip equal to the height puts the whole image into strip 0.
                TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
                // The buffer is sized from libtiff's scanline size after the fields are set.
                // 16-bit RGB gives 6000 * 6 = 36,000 bytes per row, 144,000,000 in all; 1-bit
                // gives 750 bytes per row, 3,000,000 in all. Every byte is the same, so the image
                // is flat.
                std::vector<uint8_t> strip(static_cast<size_t>(TIFFScanlineSize(tif)) * h,
                                           bilevel ? 0 : 0x80);
                const bool ok = TIFFWriteEncodedStrip(tif, 0, strip.data(),
                                                      static_cast<tmsize_t>(strip.size())) >= 0;
                TIFFClose(tif);
                if (!ok) continue;
                double bytes = 0;
                // The file is reopened to read the strip's size on disk as libtiff recorded it.
                if (TIFF* r = TIFFOpen(file.c_str(), "r")) {
                    bytes = static_cast<double>(TIFFGetStrileByteCount(r, 0));
                    TIFFClose(r);
                }
                TIEBitmap b;
                std::string err;
                const bool geladen = LoadImageFile(file, b, err);
                // Reset each iteration, this counts only the codec and depth pairs that were
                // written.
                refused += !geladen;
                // The ratio is the decoded strip bytes over the stored bytes; 144,000,000 stored
                // in 144,000 bytes, for example, reads 1000.0 : 1.
                std::fprintf(stderr, "%-14s %2d-bit x %d  %9.0f bytes  ratio %9.1f : 1  %s %s\n",
                             c.name, t.bps, t.spp, bytes,
                             static_cast<double>(strip.size()) / bytes,
                             geladen ? "loads" : "REFUSED", err.c_str());
            }
        }
    }
    state.counters["refused"] = refused;
}
BENCHMARK(BM_FlatTiffOneStrip)->Unit(benchmark::kMillisecond)->Iterations(1);

// A legitimate 100-megapixel 16-bit grey ZIP TIFF (written once by the own writer).
void BM_Load100MpTiff16(benchmark::State& state) {
    const fs::path file = tempFolder() / "100mp16.tif";
    // The file is written only when absent, so later runs in the same process skip the costly
    // write. It lives in the scratch folder and goes with it at exit.
    if (!fs::exists(file)) {
        // 12000 x 8400 is 100.8 million pixels.
        TIEBitmap b(12000, 8400, ie16g);
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                b.Row<uint16_t>(y)[x] = static_cast<uint16_t>(x * 5 + y * 3 + ((x ^ y) & 63));
        std::string err;
        if (!SaveImageFile(file, b, err)) {
            state.SkipWithError(err.c_str());
            return;
        }
    }
    for (auto _ : state) {
        TIEBitmap b;
        std::string err;
        if (!LoadImageFile(file, b, err)) state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(b.ScanLine(0));
    }
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1048576.0;
}
// Two iterations time the load twice without repeating it many times over on an image this large.
BENCHMARK(BM_Load100MpTiff16)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
