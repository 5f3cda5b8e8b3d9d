/*
 * Loads and saves pictures for an attached bitmap, choosing a format reader or writer by the
 * file's extension. A load reads the whole file, decodes it into the bitmap with a copy of the
 * parameters, and adopts that copy only when decoding succeeded; failures become EInvalidGraphic
 * with a per-format message. A save converts the bitmap to a format the writers take, encodes it
 * into memory, then puts the file in place as a set of one file. TWriterPalette builds the colour
 * table a writer needs: the picture's own colours when they fit, otherwise a NeuQuant palette.
 * TIOParamsVals holds the per-format parameters, reset to defaults and copied field by field.
 */
#include "imaging/ImageIO.h"

#include "imaging/BMPFilt.h"
#include "imaging/GIFFilter.h"
#include "imaging/ImageLimits.h"
#include "imaging/ImageProc.h"
#include "imaging/JPEGFilt.h"
#include "imaging/NeurQuant.h"
#include "imaging/PCXFilter.h"
#include "imaging/PNGFilt.h"
#include "imaging/TIFFilt.h"
#include "platform/FileSet.h"
#include "platform/PlainFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <cmath>
#include <utility>

// ResetParams gives every parameter set these as its LZW coders, so a value stored here reaches
// each later reset; they start null.
TGifLzwDecoder DefaultGifLzwDecoder = nullptr;
TGifLzwEncoder DefaultGifLzwEncoder = nullptr;
TTiffLzwDecoder DefaultTiffLzwDecoder = nullptr;

// The primary screen's logical dots per inch, rounded, but only when the application object is a
// QGuiApplication; with no GUI application (a console tool, or before one is made) it is 96.
int ScreenPixelsPerInch() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return int(std::lround(screen->logicalDotsPerInch()));
    return 96;
}

// ---------------------------------------------------------------------------------------------
// TWriterPalette

namespace {
// All bits set, which no key from KeyOf can equal because KeyOf fills only the low 24 bits; it
// marks an empty slot and "no previous pixel".
constexpr std::uint32_t EmptyKey = ~0u;

// Packs a 24-bit pixel with blue lowest: b=1, g=2, r=3 gives 0x030201.
std::uint32_t KeyOf(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
}

// Multiplicative hash; the low 8 bits of the product are dropped and the rest masked to the table
// size, which is a power of two.
std::size_t SlotOf(std::uint32_t key, std::size_t mask) {
    return std::size_t((key * 2654435761u) >> 8) & mask;
}
} // namespace

TWriterPalette::TWriterPalette(const TBitmap& picture, int count) {
    // Only 24-bit pictures, and 1 to 256 colours, so every index fits the byte stored in FIndices.
    if (picture.PixelFormat() != pf24bit || count < 1 || count > 256)
        throw EInvalidGraphic(QStringLiteral("Invalid palette request"));
    // Room for count + 1 keys at most half full.
    std::size_t size = 16;
    // For count 256 the table needs 514 slots and doubles from 16 up to 1024; for count 1 it stays
    // at 16.
    while (size < std::size_t(count + 1) * 2)
        size *= 2;
    FKeys.assign(size, EmptyKey);
    FIndices.assign(size, 0);
    const std::size_t mask = size - 1;
    bool tooMany = false;
    // A run of one colour is skipped without probing the table.
    std::uint32_t last = EmptyKey;
    for (int y = 0; y < picture.Height() && !tooMany; ++y) {
        const std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t key = KeyOf(row + 3 * x);
            if (key == last)
                continue;
            last = key;
            std::size_t slot = SlotOf(key, mask);
            // Linear probing. At most count keys are ever stored in at least 2(count+1) slots, so
            // an empty slot always ends the search.
            while (FKeys[slot] != EmptyKey && FKeys[slot] != key)
                slot = (slot + 1) & mask;
            if (FKeys[slot] == key)
                continue;
            // A colour beyond count distinct ones: the scan stops and the table is replaced by a
            // quantised palette.
            if (int(FColors.size()) == count) {
                tooMany = true;
                break;
            }
            FKeys[slot] = key;
            FIndices[slot] = std::uint8_t(FColors.size());
            FColors.push_back(TBGRColor{row[3 * x], row[3 * x + 1], row[3 * x + 2]});
        }
    }
    // With the key table cleared, IndexOf answers through the quantiser; FColors is handed to the
    // quantiser together with the whole picture.
    if (tooMany) {
        FKeys.clear();
        FIndices.clear();
        FQuantiser = BuildNeuQuantPalette(picture, FColors, -1, count);
    }
    // The table always has exactly count entries; extra ones are black (TBGRColor zeroes). A
    // picture of 3 colours with count 16 gives its 3 colours then 13 black entries.
    FColors.resize(std::size_t(count));
}

TWriterPalette::~TWriterPalette() {
    if (FQuantiser)
        FreeNeuQuant(FQuantiser);
}

// Exact lookup in the key table; a colour that was not in the picture the table was built from
// falls back to the nearest entry of FColors.
int TWriterPalette::IndexOf(TBGRColor c) const {
    if (FQuantiser)
        return NeuQuantIndex(*FQuantiser, c);
    const std::uint32_t key = std::uint32_t(c.b) | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.r) << 16);
    // FKeys is empty only in the quantiser case, which has already returned, so the mask is valid
    // here.
    const std::size_t mask = FKeys.size() - 1;
    for (std::size_t slot = SlotOf(key, mask);; slot = (slot + 1) & mask) {
        if (FKeys[slot] == key)
            return FIndices[slot];
        if (FKeys[slot] == EmptyKey)
            return NearestPaletteIndex(FColors.data(), int(FColors.size()), c);
    }
}

// indices must hold width bytes. Neighbouring pixels of the same colour reuse the last index
// instead of another lookup.
void TWriterPalette::MapRow(const std::uint8_t* row, int width, std::uint8_t* indices) const {
    std::uint32_t lastKey = EmptyKey;
    std::uint8_t lastIndex = 0;
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = row + 3 * x;
        const std::uint32_t key = KeyOf(p);
        if (key != lastKey) {
            lastKey = key;
            lastIndex = std::uint8_t(IndexOf(TBGRColor{p[0], p[1], p[2]}));
        }
        indices[x] = lastIndex;
    }
}

// ---------------------------------------------------------------------------------------------
// TIOParamsVals

TIOParamsVals::TIOParamsVals(TImageIO* owner) : Owner(owner) {
    // Owner is set by the initializer before this runs, so the DPI and size can be taken from the
    // attached view and bitmap.
    ResetParams();
}

// DpiX, DpiY, Width and Height are set only when the owner has an attached view or bitmap;
// otherwise they keep their earlier values.
void TIOParamsVals::ResetParams() {
    BitsPerSample = 8;
    SamplesPerPixel = 3;
    FileType = ioUnknown;
    TiffCompression = 0;
    TiffImageIndex = 0;
    TiffPhotometric = 2;
    TiffPlanarConfig = 1;
    TiffXPosition = 0;
    TiffYPosition = 0;
    TiffDocumentName.clear();
    TiffImageDescription.clear();
    TiffPageName.clear();
    TiffPageNumber = 0;
    TiffPageCount = 0;
    TiffLzwDecoder = DefaultTiffLzwDecoder;
    GifVersion = QStringLiteral("GIF89a");
    GifImageIndex = 0;
    GifLeft = 0;
    GifTop = 0;
    GifDelay = 0;
    GifHasTransparency = false;
    GifTransparentColor = TBGRColor{};
    GifInterlaced = false;
    GifScreenWidth = 0;
    GifScreenHeight = 0;
    GifBackground = TBGRColor{};
    GifAspect = 0;
    GifLzwDecoder = DefaultGifLzwDecoder;
    GifLzwEncoder = DefaultGifLzwEncoder;
    JpegGray = 0;
    JpegQuality = 50;
    JpegDctMethod = 0;
    JpegOptimizeCoding = false;
    JpegSmoothing = 0;
    JpegProgressive = false;
    PcxVersion = 5;
    PcxCompressed = true;
    BmpVersion = 1;
    BmpCompressed = false;
    IconWidth = 16;
    IconHeight = 16;
    CursorWidth = 16;
    CursorHeight = 16;
    PngInterlaced = false;
    PngBackground = TBGRColor{};
    PngFilter = 0;
    PngCompressionLevel = 5;
    FileName.clear();
    if (Owner && Owner->AttachedImageView()) {
        DpiX = Owner->AttachedImageView()->DpiX();
        DpiY = Owner->AttachedImageView()->DpiY();
    }
    if (Owner && Owner->AttachedBitmap()) {
        Width = Owner->AttachedBitmap()->Width();
        Height = Owner->AttachedBitmap()->Height();
    }
    ColorMap.clear();
}

// Copying onto itself returns at once; every parameter is copied, including FileName, but Owner
// stays.
void TIOParamsVals::Assign(const TIOParamsVals& s) {
    if (&s == this)
        return;
    BitsPerSample = s.BitsPerSample;
    SamplesPerPixel = s.SamplesPerPixel;
    DpiX = s.DpiX;
    DpiY = s.DpiY;
    FileType = s.FileType;
    TiffCompression = s.TiffCompression;
    TiffImageIndex = s.TiffImageIndex;
    TiffPhotometric = s.TiffPhotometric;
    TiffPlanarConfig = s.TiffPlanarConfig;
    TiffXPosition = s.TiffXPosition;
    TiffYPosition = s.TiffYPosition;
    TiffDocumentName = s.TiffDocumentName;
    TiffImageDescription = s.TiffImageDescription;
    TiffPageName = s.TiffPageName;
    TiffPageNumber = s.TiffPageNumber;
    TiffPageCount = s.TiffPageCount;
    TiffLzwDecoder = s.TiffLzwDecoder;
    GifVersion = s.GifVersion;
    GifImageIndex = s.GifImageIndex;
    GifLeft = s.GifLeft;
    GifTop = s.GifTop;
    GifDelay = s.GifDelay;
    GifHasTransparency = s.GifHasTransparency;
    GifTransparentColor = s.GifTransparentColor;
    GifInterlaced = s.GifInterlaced;
    GifScreenWidth = s.GifScreenWidth;
    GifScreenHeight = s.GifScreenHeight;
    GifBackground = s.GifBackground;
    GifAspect = s.GifAspect;
    GifLzwDecoder = s.GifLzwDecoder;
    GifLzwEncoder = s.GifLzwEncoder;
    JpegGray = s.JpegGray;
    JpegQuality = s.JpegQuality;
    JpegDctMethod = s.JpegDctMethod;
    JpegOptimizeCoding = s.JpegOptimizeCoding;
    JpegSmoothing = s.JpegSmoothing;
    JpegProgressive = s.JpegProgressive;
    PcxVersion = s.PcxVersion;
    PcxCompressed = s.PcxCompressed;
    BmpVersion = s.BmpVersion;
    BmpCompressed = s.BmpCompressed;
    IconWidth = s.IconWidth;
    IconHeight = s.IconHeight;
    CursorWidth = s.CursorWidth;
    CursorHeight = s.CursorHeight;
    PngInterlaced = s.PngInterlaced;
    PngBackground = s.PngBackground;
    PngFilter = s.PngFilter;
    PngCompressionLevel = s.PngCompressionLevel;
    FileName = s.FileName;
    Width = s.Width;
    Height = s.Height;
    ColorMap = s.ColorMap;
}

// The whole file is read under the library's file size limit.
QByteArray ReadWholeFile(const QString& fileName) {
    return ReadPlainFile(fileName, ImageLimits::MaxFileBytes);
}

namespace {

// The extension from the last point of the file-name part, lower-cased, with its point.
QString LowerExtension(const QString& fileName) {
    // "a.TIF" gives ".tif", "a." gives ".", "a" gives an empty string, and "x.tar.gz" gives ".gz".
    const QString suffix = QFileInfo(fileName).suffix();
    const QString name = QFileInfo(fileName).fileName();
    if (suffix.isEmpty() && !name.endsWith(QLatin1Char('.')))
        return QString();
    return QLatin1Char('.') + suffix.toLower();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TImageIO

TImageIO::TImageIO(QObject* owner) : TPictureComponent(owner), FParams(this) {}

TImageIO::~TImageIO() = default;

// A source that is not a TImageIO leaves the parameters unchanged.
void TImageIO::AssignParams(const QObject* source) {
    if (const auto* io = dynamic_cast<const TImageIO*>(source))
        FParams.Assign(io->FParams);
}

void TImageIO::AssignParams(const TIOParamsVals& source) {
    FParams.Assign(source);
}

// The progress record passes the component's progress handler with this component as its sender.
TProgressRec TImageIO::Progress() {
    TProgressRec p;
    p.OnProgress = OnProgress;
    p.Sender = this;
    return p;
}

// The view takes the DPI from the parameters before the attachments refresh.
void TImageIO::Refresh() {
    if (TImgViewLink* view = AttachedImageView())
        view->SetDpi(FParams.DpiX, FParams.DpiY);
    FAttach.Refresh();
}

// Without an attached bitmap nothing happens. An unknown extension loads nothing and raises no
// error; it only clears the file name and type.
void TImageIO::LoadFromFile(const QString& fileName) {
    if (!FBitmap)
        return;
    const QString ext = LowerExtension(fileName);
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        LoadJPEG(fileName);
    else if (ext == QLatin1String(".png"))
        LoadPNG(fileName);
    else if (ext == QLatin1String(".tif") || ext == QLatin1String(".tiff"))
        LoadTIFF(fileName);
    else if (ext == QLatin1String(".pcx"))
        LoadPCX(fileName);
    else if (ext == QLatin1String(".gif"))
        LoadGIF(fileName);
    else if (ext == QLatin1String(".wmf") || ext == QLatin1String(".emf"))
        LoadMetafile(fileName);
    else if (ext == QLatin1String(".bmp"))
        LoadBMP(fileName);
    else if (ext == QLatin1String(".cur"))
        LoadCUR(fileName);
    else if (ext == QLatin1String(".ico"))
        LoadICO(fileName);
    else {
        FParams.FileName.clear();
        FParams.FileType = ioUnknown;
    }
}

// Any other or missing extension is written as BMP, so "x.ico" gets BMP bytes.
void TImageIO::SaveToFile(const QString& fileName) {
    const QString ext = LowerExtension(fileName);
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        SaveJPEG(fileName);
    else if (ext == QLatin1String(".pcx"))
        SavePCX(fileName);
    else if (ext == QLatin1String(".gif"))
        SaveGIF(fileName);
    else if (ext == QLatin1String(".tif") || ext == QLatin1String(".tiff"))
        SaveTIFF(fileName);
    else if (ext == QLatin1String(".png"))
        SavePNG(fileName);
    else
        SaveBMP(fileName);
}

// failure is the format message; translate chooses which errors become EInvalidGraphic, and
// appendMessage puts the original text in front, as in "bad header : unrecognized TIFF".
void TImageIO::LoadWith(const QString& fileName, ImageFileType type, Reader reader, const QString& failure,
                        Translate translate, bool appendMessage) {
    if (!FBitmap)
        return;
    // The parameters change only with a picture that loaded; the readers replace the bitmap only
    // once the whole picture decoded.
    TIOParamsVals params(this);
    // The reader works on a copy, so a failed load leaves FParams as it was.
    params.Assign(FParams);
    TProgressRec progress = Progress();
    auto fail = [&](const Exception& e) -> EInvalidGraphic {
        return EInvalidGraphic(appendMessage ? e.Message() + QStringLiteral(" : ") + failure : failure);
    };
    // A file that cannot be read is reported as such, whatever its format.
    const QByteArray data = ReadWholeFile(fileName);
    try {
        ByteReader stream(data);
        reader(stream, *FBitmap, params, progress);
    } catch (const EAbort&) {
        throw;
    } catch (const EInvalidGraphic& e) {
        // The reader's own picture errors are always turned into the format message.
        throw fail(e);
    } catch (const Exception& e) {
        // Other library errors become the format message only with Translate::Any; otherwise they
        // pass through as they are.
        if (translate == Translate::Any)
            throw fail(e);
        throw;
    } catch (const std::exception& e) {
        // Running out of memory on a picture too large for this machine, for example.
        if (translate == Translate::Any)
            throw fail(Exception(QString::fromLocal8Bit(e.what())));
        throw;
    }
    // Reached only after the reader returned: the parameters, file name and type then describe the
    // new picture.
    FParams.Assign(params);
    FParams.FileName = fileName;
    FParams.FileType = type;
    Refresh();
}

void TImageIO::LoadBMP(const QString& fileName) {
    LoadWith(
        fileName, ioBMP,
        [](ByteReader& s, TBitmap& b, TIOParamsVals& p, TProgressRec& r) { ReadBMP(s, b, s.Size(), r, p); },
        QStringLiteral("unrecognized BMP"), Translate::Any, false);
}

void TImageIO::LoadJPEG(const QString& fileName) {
    LoadWith(fileName, ioJPEG, ReadJPEG, QStringLiteral("unrecognized JPEG"), Translate::InvalidGraphic,
             false);
}

void TImageIO::LoadPNG(const QString& fileName) {
    if (!FBitmap)
        return;
    // The reader starts from the current background. This is written to FParams before the load,
    // so it stays there even when the load fails; SetBackground below runs only after success.
    FParams.PngBackground = TColor2TRGB(Background());
    LoadWith(fileName, ioPNG, ReadPNG, QStringLiteral("unrecognized PNG"), Translate::InvalidGraphic, false);
    const TBGRColor bg = FParams.PngBackground;
    SetBackground(RGB(bg.r, bg.g, bg.b));
}

void TImageIO::LoadTIFF(const QString& fileName) {
    // An index past the file's images is an error here, so that the old picture never passes as loaded.
    LoadWith(
        fileName, ioTIFF,
        [](ByteReader& s, TBitmap& b, TIOParamsVals& p, TProgressRec& r) {
            int count = 0;
            ReadTIFF(s, b, count, r, p);
            // count is the number of images ReadTIFF found in the file.
            if (p.TiffImageIndex < 0 || p.TiffImageIndex >= count)
                throw EInvalidGraphic(QStringLiteral("TIFF image not found"));
        },
        QStringLiteral("unrecognized TIFF"), Translate::InvalidGraphic, true);
}

void TImageIO::LoadGIF(const QString& fileName) {
    if (!FBitmap)
        return;
    LoadWith(
        fileName, ioGIF,
        [](ByteReader& s, TBitmap& b, TIOParamsVals& p, TProgressRec& r) {
            int count = 0;
            ReadGIF(s, b, count, r, p);
        },
        QStringLiteral("unrecognized GIF"), Translate::Any, true);
    // A transparent colour wins over the GIF's background colour as the component's background.
    const TBGRColor bg = FParams.GifHasTransparency ? FParams.GifTransparentColor : FParams.GifBackground;
    SetBackground(RGB(bg.r, bg.g, bg.b));
}

void TImageIO::LoadPCX(const QString& fileName) {
    if (!FBitmap)
        return;
    FParams.FileName = fileName;
    FParams.FileType = ioPCX;
    LoadWith(
        fileName, ioPCX,
        [](ByteReader& s, TBitmap& b, TIOParamsVals& p, TProgressRec& r) { ReadPCX(s, b, p, r, s.Size()); },
        QStringLiteral("unrecognized PCX"), Translate::Any, false);
}

void TImageIO::LoadICO(const QString& fileName) {
    LoadIcon(fileName, false);
}

void TImageIO::LoadCUR(const QString& fileName) {
    LoadIcon(fileName, true);
}

// Icons and cursors come through Qt's reader: the image nearest the requested size (the deeper one
// of equals) is scaled to that size and drawn over black, as on a new bitmap.
void TImageIO::LoadIcon(const QString& fileName, bool cursor) {
    if (!FBitmap)
        return;
    // The requested size comes from the icon or cursor parameters, not from the file.
    const int width = cursor ? FParams.CursorWidth : FParams.IconWidth;
    const int height = cursor ? FParams.CursorHeight : FParams.IconHeight;
    const QString failure = cursor ? QStringLiteral("unrecognized CUR") : QStringLiteral("unrecognized ICO");
    // The size is checked before the file is read.
    if (!ImageLimits::PixelsWithinLimit(width, height))
        throw EInvalidGraphic(failure);
    QByteArray data = ReadWholeFile(fileName);
    QImage best;
    {
        QBuffer buffer(&data);
        QImageReader reader(&buffer, cursor ? QByteArray("cur") : QByteArray("ico"));
        // A reader that reports no image count still tries one image.
        const int count = std::max(1, reader.imageCount());
        std::int64_t bestDistance = 0;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && !reader.jumpToImage(i))
                break;
            QImage image = reader.read();
            if (image.isNull())
                continue;
            // Distance to the requested size: a 32x32 image for 16x16 is 32 away, a 16x24 one is 8
            // away.
            const std::int64_t distance = std::abs(std::int64_t(image.width()) - width) +
                                          std::abs(std::int64_t(image.height()) - height);
            if (best.isNull() || distance < bestDistance ||
                (distance == bestDistance && image.depth() > best.depth())) {
                best = std::move(image);
                bestDistance = distance;
            }
        }
    }
    if (best.isNull())
        throw EInvalidGraphic(failure);
    // Scaling ignores the aspect ratio, so the result always has exactly the requested size.
    if (best.width() != width || best.height() != height)
        best = best.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Premultiplied colours are the picture drawn over black.
    best = best.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TBitmap result;
    // An empty 24-bit bitmap made to the requested size; its pixels start at zero.
    result.SetPixelFormat(pf24bit);
    result.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(best.constScanLine(y));
        std::uint8_t* dst = result.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // The alpha byte is dropped; after premultiplication the colour bytes are already the
            // picture over black.
            dst[3 * x] = std::uint8_t(qBlue(src[x]));
            dst[3 * x + 1] = std::uint8_t(qGreen(src[x]));
            dst[3 * x + 2] = std::uint8_t(qRed(src[x]));
        }
    }
    *FBitmap = std::move(result);
    FParams.FileName = fileName;
    FParams.FileType = cursor ? ioCUR : ioICO;
    FParams.BitsPerSample = 8;
    FParams.SamplesPerPixel = 3;
    FParams.Width = width;
    FParams.Height = height;
    // Both axes take the screen's resolution.
    FParams.DpiX = ScreenPixelsPerInch();
    FParams.DpiY = FParams.DpiX;
    FParams.ColorMap.clear();
    Refresh();
}

// keepsFourBit lets a 4-bit bitmap reach the writer unchanged.
void TImageIO::SaveWith(const QString& fileName, Writer writer, bool keepsFourBit) {
    if (!FBitmap)
        return;
    const TPixelFormat format = FBitmap->PixelFormat();
    // Any other format is converted in the attached bitmap itself: after saving an 8-bit picture
    // as PNG, the bitmap is 24-bit.
    if (format != pf24bit && format != pf1bit && !(format == pf4bit && keepsFourBit))
        FBitmap->SetPixelFormat(pf24bit);
    ByteWriter out;
    TProgressRec progress = Progress();
    // Encoding happens in memory, so a writer that throws leaves the file untouched.
    writer(out, *FBitmap, FParams, progress);
    // The old file stays as it was unless the new one is complete, and a crash while it is put in
    // place leaves it old or new at the next open (a set of one file). A name that is there but no
    // plain file (a device, a pipe) is refused: putting the picture in place would replace that
    // node with a file.
    if (const QFileInfo existing(fileName); existing.exists() && !existing.isFile())
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". It is not a plain file").arg(fileName));
    // fromRawData does not copy; out outlives the WriteFileSet call, so the bytes stay valid.
    const auto& bytes = out.Buffer();
    try {
        WriteFileSet({{fileName, QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                         qsizetype(bytes.size()))}});
    } catch (const EFileSetError& e) {
        // An earlier save of the file a crash cut, which cannot be made whole, is named as such; so is
        // a link to a file of another kind, which nothing was written through.
        if (e.Unrepaired || !e.LinkTarget.isEmpty())
            throw;
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, e.Reason));
    }
}

void TImageIO::SaveBMP(const QString& fileName) {
    // A 4-bit picture goes to the BMP writer as it is, which writes it with its own table.
    SaveWith(
        fileName, [](ByteWriter& s, TBitmap& b, TIOParamsVals& p, TProgressRec& r) { WriteBMP(s, b, p, r); },
        true);
}

void TImageIO::SaveJPEG(const QString& fileName) {
    SaveWith(fileName, WriteJPEG);
}

void TImageIO::SavePNG(const QString& fileName) {
    SaveWith(fileName, WritePNG);
}

void TImageIO::SaveGIF(const QString& fileName) {
    SaveWith(fileName,
             [](ByteWriter& s, TBitmap& b, TIOParamsVals& p, TProgressRec& r) { WriteGIF(s, b, p, r); });
}

void TImageIO::SaveTIFF(const QString& fileName) {
    SaveWith(fileName, [](ByteWriter& s, TBitmap& b, TIOParamsVals& p, TProgressRec& r) {
        WriteTIFF(s, false, b, r, p);
    });
}

void TImageIO::SavePCX(const QString& fileName) {
    SaveWith(fileName,
             [](ByteWriter& s, TBitmap& b, TIOParamsVals& p, TProgressRec& r) { WritePCX(s, b, p, r); });
}

namespace {
// The files written here in sets (the pictures Save Image writes): a sweep of their folder may take the
// hidden temporaries of theirs a crash left.
[[maybe_unused]] const bool PictureSetKindsDeclared = (DeclareSetKinds(PictureSetKinds()), true);
} // namespace

// One entry per written format; alternative extensions of one kind are joined by '|'.
QStringList PictureSetKinds() {
    return {QStringLiteral(".bmp"), QStringLiteral(".jpg|.jpeg"), QStringLiteral(".png"),
            QStringLiteral(".gif"), QStringLiteral(".tif|.tiff"), QStringLiteral(".pcx")};
}
