// Sections: cairo state | construction | text | job and pages | destinations

#include "platform/Printer.h"

#include "platform/CairoLibrary.h"
#include "platform/CupsLibrary.h"
#include "platform/Debug.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* faceName = "Liberation Sans";
constexpr double pointsPerInch = 72.0;
constexpr double hundredthsOfMillimetrePerInch = 2540.0;

int32_t ToDevicePixels(int32_t hundredthsOfMillimetre)
{
    // 2540 hundredths of a millimetre make one inch, so 2540 gives dotsPerInch pixels; other
    // values are scaled and rounded to the nearest pixel.
    return static_cast<int32_t>(std::lround(hundredthsOfMillimetre * Printer::dotsPerInch / hundredthsOfMillimetrePerInch));
}

// For example, 21000 (210 mm) gives 21000 * 72 / 2540, about 595.28 points.
double ToPoints(int32_t hundredthsOfMillimetre) { return hundredthsOfMillimetre * pointsPerInch / hundredthsOfMillimetrePerInch; }

// Device pixels in, PDF points out; the default face in its size; metrics not hinted, so that a
// measuring context and a drawing context agree on every width.
void PrepareContext(const CairoLibrary* api, cairo_t* cr)
{
    // With this scale every coordinate and size on the context is in device pixels, so the font
    // size is converted too and comes out as facePoints once scaled.
    const double scale = pointsPerInch / Printer::dotsPerInch;
    api->scale(cr, scale, scale);
    api->selectFontFace(cr, faceName, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    api->setFontSize(cr, Printer::facePoints * Printer::dotsPerInch / pointsPerInch);
    cairo_font_options_t* options = api->fontOptionsCreate();
    api->fontOptionsSetHintMetrics(options, CAIRO_HINT_METRICS_OFF);
    api->fontOptionsSetHintStyle(options, CAIRO_HINT_STYLE_NONE);
    api->setFontOptions(cr, options);
    api->fontOptionsDestroy(options);
    api->setSourceRgb(cr, 0, 0, 0);
}

// Write callback of the PDF stream: each chunk cairo emits is appended to the string passed as
// closure, and success is always reported.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool WriteFile(const fs::path& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs even after a short write; true only when every byte was written and the close
    // succeeded.
    return std::fclose(file) == 0 && written;
}

std::wstring CupsError()
{
    const CupsLibrary* cups = Cups();
    const char* text = cups ? cups->lastErrorString() : nullptr;
    // Falls back to the text "CUPS" when the library or its message is missing.
    return Utf8ToWide(text ? text : "CUPS");
}

// The default paper of a destination: the user's "media" option, else the printer's
// media-default, with the margins the printer reports for it; A4 when neither is known.
// (cupsGetDestMediaDefault is not used: it answers Letter for queues whose default is A4.)
PaperSize DefaultPaper(const CupsLibrary& cups, cups_dest_t* dest)
{
    std::string keyword;
    if (const char* media = cups.getOption("media", dest->num_options, dest->options))
        keyword = media;
    cups_dinfo_t* info = cups.copyDestInfo(CUPS_HTTP_DEFAULT, dest);
    // The destination's own default is asked only when the user's options name no media.
    if (keyword.empty() && info != nullptr) {
        if (ipp_attribute_t* media = cups.findDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media")) {
            if (const char* value = cups.ippGetString(media, 0, nullptr))
                keyword = value;
        }
    }
    PaperSize paper;
    bool known = false;
    if (!keyword.empty() && info != nullptr) {
        cups_size_t size {};
        if (cups.getDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, keyword.c_str(), 0, &size) && size.width > 0
            && size.length > 0) {
            // CUPS reports these sizes and margins in hundredths of a millimetre, the unit
            // PaperSize holds.
            paper = PaperSize { size.width, size.length, size.left, size.top, size.right, size.bottom };
            known = true;
        }
    }
    if (info != nullptr)
        cups.freeDestInfo(info);
    // A keyword CUPS could not size for this destination is looked up by PWG name, then legacy
    // name, then PPD name; such a paper keeps zero margins.
    if (!known && !keyword.empty()) {
        pwg_media_t* media = cups.pwgMediaForPWG(keyword.c_str());
        if (media == nullptr)
            media = cups.pwgMediaForLegacy(keyword.c_str());
        if (media == nullptr)
            media = cups.pwgMediaForPPD(keyword.c_str());
        if (media != nullptr && media->width > 0 && media->length > 0)
            paper = PaperSize { media->width, media->length };
    }
    return paper;
}

} // namespace

// ---- Cairo state ----------------------------------------------------------------------------

struct Printer::Cairo {
    // Null when the library cannot be loaded: then nothing is drawn and no job starts.
    const CairoLibrary* api { CairoFunctions() };
    // The measuring context draws into a recording surface that is never output; it lives as long
    // as the printer and serves TextWidth and the font metrics.
    cairo_surface_t* measureSurface { nullptr };
    cairo_t* measure { nullptr };
    cairo_surface_t* pdfSurface { nullptr };
    cairo_t* pdf { nullptr };
    // Collects the PDF stream of the current job through AppendToString.
    std::string pdfBytes {};

    ~Cairo()
    {
        // Each context is destroyed before its surface.
        DropPdf();
        if (measure)
            api->destroy(measure);
        if (measureSurface)
            api->surfaceDestroy(measureSurface);
    }
    void DropPdf()
    {
        if (pdf)
            api->destroy(pdf);
        if (pdfSurface)
            api->surfaceDestroy(pdfSurface);
        // Nulled so DropPdf can run again, as after EndDoc and then the destructor.
        pdf = nullptr;
        pdfSurface = nullptr;
    }
};

// ---- Construction ---------------------------------------------------------------------------

Printer::Printer(std::string destinationName, fs::path pdf, PaperSize paperSize)
    : cairo(std::make_unique<Cairo>()), destination(std::move(destinationName)), output(std::move(pdf)), paper(paperSize)
{
    // Margins must be non-negative and leave a positive printable width and length; failing that
    // they are dropped and the paper size kept, while a non-positive size replaces the whole paper
    // with the default.
    const bool marginsFit = paper.left >= 0 && paper.top >= 0 && paper.right >= 0 && paper.bottom >= 0
        && paper.left + paper.right < paper.width && paper.top + paper.bottom < paper.length;
    if (paper.width <= 0 || paper.length <= 0)
        paper = PaperSize {};
    else if (!marginsFit)
        paper = PaperSize { paper.width, paper.length };
    // The printable area and its corner in device pixels; TextOut adds the corner, so callers'
    // coordinates start at the printable area.
    pageWidth = ToDevicePixels(paper.width - paper.left - paper.right);
    pageHeight = ToDevicePixels(paper.length - paper.top - paper.bottom);
    originX = ToDevicePixels(paper.left);
    originY = ToDevicePixels(paper.top);

    const CairoLibrary* api = cairo->api;
    if (api == nullptr) {
        // Without cairo both stay 1, the same floor the measured values get below.
        lineHeight = 1;
        averageCharWidth = 1;
        return;
    }
    cairo->measureSurface = api->recordingSurfaceCreate(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo->measure = api->create(cairo->measureSurface);
    PrepareContext(api, cairo->measure);
    cairo_font_extents_t font {};
    api->fontExtents(cairo->measure, &font);
    // Line height is rounded up so lines do not overlap; the rounded ascent is the baseline offset
    // TextOut adds.
    lineHeight = static_cast<int32_t>(std::ceil(font.height));
    ascent = static_cast<int32_t>(std::lround(font.ascent));
    cairo_text_extents_t x {};
    api->textExtents(cairo->measure, "x", &x);
    // The advance of "x" stands for the average character width, never below 1.
    averageCharWidth = std::max<int32_t>(1, static_cast<int32_t>(std::lround(x.x_advance)));
    if (lineHeight <= 0)
        lineHeight = 1;
}

Printer::~Printer()
{
    // An unfinished job is discarded: no file is written and nothing is sent.
    if (inDoc)
        AbortDoc();
}

std::unique_ptr<Printer> Printer::ForDestination(const std::wstring& name)
{
    if (name.empty())
        return nullptr;
    const std::string utf8 = WideToUtf8(name);
    const CupsLibrary* cups = Cups();
    if (cups == nullptr)
        return nullptr;
    cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, utf8.c_str(), nullptr);
    if (dest == nullptr) {
        DebugOutput("printer " + utf8 + " not found: " + WideToUtf8(CupsError()));
        return nullptr;
    }
    // The destination is freed only after its paper is read, as DefaultPaper uses it.
    const PaperSize paper = DefaultPaper(*cups, dest);
    cups->freeDests(1, dest);
    // An empty output path with a destination name makes EndDoc send the job to CUPS.
    return std::unique_ptr<Printer>(new Printer(utf8, fs::path(), paper));
}

std::unique_ptr<Printer> Printer::ForFile(const fs::path& pdf, PaperSize paper)
{
    // An empty destination makes EndDoc write the PDF to this path instead.
    return std::unique_ptr<Printer>(new Printer(std::string(), pdf, paper));
}

// ---- Text -----------------------------------------------------------------------------------

int32_t Printer::TextWidth(std::wstring_view text)
{
    const CairoLibrary* api = cairo->api;
    if (api == nullptr)
        return 0;
    const std::string utf8 = WideToUtf8(text);
    cairo_text_extents_t extents {};
    api->textExtents(cairo->measure, utf8.c_str(), &extents);
    // The advance is in device pixels because the measuring context is scaled like the PDF one.
    return static_cast<int32_t>(std::lround(extents.x_advance));
}

void Printer::TextOut(int32_t x, int32_t y, std::wstring_view text)
{
    // inPage can only be set after StartDoc succeeded, so api and the PDF context exist below.
    if (!inPage || text.empty())
        return;
    const CairoLibrary* api = cairo->api;
    const std::string utf8 = WideToUtf8(text);
    // Callers give the top of the line; cairo places text by its baseline, hence the ascent.
    api->moveTo(cairo->pdf, originX + x, originY + y + ascent);
    api->showText(cairo->pdf, utf8.c_str());
}

// ---- Job and pages --------------------------------------------------------------------------

bool Printer::StartDoc(std::wstring_view title)
{
    if (inDoc) {
        lastError = L"задание уже начато";
        return false;
    }
    const CairoLibrary* api = cairo->api;
    if (api == nullptr) {
        lastError = L"не загружена библиотека печати (cairo)";
        return false;
    }
    cairo->pdfBytes.clear();
    // The surface spans the whole paper in points; its bytes go to memory, not to a file.
    cairo->pdfSurface = api->pdfSurfaceCreateForStream(
        AppendToString, &cairo->pdfBytes, ToPoints(paper.width), ToPoints(paper.length));
    // On failure the surface is dropped and inDoc stays false, so StartDoc may be called again.
    if (api->surfaceStatus(cairo->pdfSurface) != CAIRO_STATUS_SUCCESS) {
        lastError = L"не удалось подготовить страницы";
        cairo->DropPdf();
        return false;
    }
    jobTitle = title;
    const std::string utf8 = WideToUtf8(title);
    api->pdfSurfaceSetMetadata(cairo->pdfSurface, CAIRO_PDF_METADATA_TITLE, utf8.c_str());
    cairo->pdf = api->create(cairo->pdfSurface);
    // Prepared like the measuring context, so TextWidth matches what is drawn.
    PrepareContext(api, cairo->pdf);
    inDoc = true;
    return true;
}

bool Printer::StartPage()
{
    if (!inDoc || inPage) {
        lastError = L"страница не может начаться";
        return false;
    }
    // Only a flag: drawing goes to the PDF context's current page until showPage.
    inPage = true;
    return true;
}

bool Printer::EndPage()
{
    if (!inPage) {
        lastError = L"страница не начата";
        return false;
    }
    const CairoLibrary* api = cairo->api;
    // inPage is cleared even when the status reports a failure.
    api->showPage(cairo->pdf);
    inPage = false;
    if (api->status(cairo->pdf) != CAIRO_STATUS_SUCCESS) {
        lastError = Utf8ToWide(api->statusToString(api->status(cairo->pdf)));
        return false;
    }
    return true;
}

bool Printer::EndDoc()
{
    if (!inDoc) {
        lastError = L"задание не начато";
        return false;
    }
    // Its result is not checked here; the surface status read after finishing decides.
    if (inPage)
        EndPage();
    const CairoLibrary* api = cairo->api;
    // Finishing flushes the rest of the stream through AppendToString; only then is pdfBytes
    // complete.
    api->surfaceFinish(cairo->pdfSurface);
    const cairo_status_t status = api->surfaceStatus(cairo->pdfSurface);
    // The surface is dropped and inDoc cleared before any check, so every outcome leaves the
    // printer ready for a new StartDoc.
    cairo->DropPdf();
    inDoc = false;
    if (status != CAIRO_STATUS_SUCCESS) {
        lastError = Utf8ToWide(api->statusToString(status));
        return false;
    }

    if (destination.empty()) {
        if (!WriteFile(output, cairo->pdfBytes)) {
            lastError = L"не удалось записать «" + Utf8ToWide(output.string()) + L"»";
            return false;
        }
        return true;
    }

    // CUPS takes the job from a file: a private one in the temporary folder, gone afterwards.
    std::string temporary = (fs::temp_directory_path() / "tirlan-print-XXXXXX.pdf").string();
    // The suffix length 4 keeps ".pdf" while the six X's are replaced and the file is created.
    const int fd = ::mkstemps(temporary.data(), 4);
    if (fd < 0) {
        lastError = L"не удалось создать временный файл";
        return false;
    }
    ::close(fd);
    bool sent = false;
    if (WriteFile(temporary, cairo->pdfBytes)) {
        const std::string title8 = WideToUtf8(jobTitle);
        const CupsLibrary* cups = Cups();
        // cupsPrintFile2 answers the job id, or 0 when the job was not accepted.
        lastJobId = cups ? cups->printFile2(CUPS_HTTP_DEFAULT, destination.c_str(), temporary.c_str(), title8.c_str(), 0, nullptr) : 0;
        sent = lastJobId > 0;
        if (!sent)
            lastError = CupsError();
    } else {
        lastError = L"не удалось записать временный файл";
    }
    ::unlink(temporary.c_str());
    cairo->pdfBytes.clear();
    return sent;
}

void Printer::AbortDoc()
{
    // The surface is destroyed without being finished, so no PDF is completed or sent.
    cairo->DropPdf();
    cairo->pdfBytes.clear();
    inDoc = false;
    inPage = false;
}

// ---- Destinations ---------------------------------------------------------------------------

std::vector<std::wstring> LocalPrinters()
{
    std::vector<std::wstring> names;
    const CupsLibrary* cups = Cups();
    if (cups == nullptr)
        return names;
    cups_dest_t* dests = nullptr;
    const int count = cups->getDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        // Instances of a destination are skipped; each queue is listed once by its base name.
        if (dest.instance != nullptr)
            continue;
        // Queues shared by another server are not this computer's printers.
        const char* type = cups->getOption("printer-type", dest.num_options, dest.options);
        // printer-type is a decimal bit mask held as text.
        if (type != nullptr && (std::strtoul(type, nullptr, 10) & CUPS_PRINTER_REMOTE) != 0)
            continue;
        names.push_back(Utf8ToWide(dest.name));
    }
    cups->freeDests(count, dests);
    return names;
}

std::wstring DefaultPrinter()
{
    std::wstring name;
    const CupsLibrary* cups = Cups();
    if (cups == nullptr)
        return name;
    cups_dest_t* dests = nullptr;
    const int count = cups->getDests2(CUPS_HTTP_DEFAULT, &dests);
    // With a null name cupsGetDest picks the default destination out of the list.
    if (cups_dest_t* dest = cups->getDest(nullptr, nullptr, count, dests))
        name = Utf8ToWide(dest->name);
    cups->freeDests(count, dests);
    return name;
}
