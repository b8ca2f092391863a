/*
 * Lists the top-level pictures of a HEIF file and decodes them one at a time through libheif.
 * open() must succeed first: it parses the caller's bytes in place and fills the list of item ids,
 * from which size() and decode() get a fresh libheif handle on each call. Those two leave the
 * object unchanged, so pages can be asked for in any order and more than once. Where the row
 * length allows, a page's decoded pixels are handed to the QImage instead of being copied.
 */
#include "heifpages.h"

#include <QColorSpace>

#include <libheif/heif.h>

#include <memory>

namespace {

// Releases the handle on whichever return leaves the scope, so size() and decode() need no cleanup
// of their own for it.
struct HandleFree
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
using Handle = std::unique_ptr<heif_image_handle, HandleFree>;

struct OptionsFree
{
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};

// An empty Handle stands both for a null context and for an id libheif refuses, so callers have
// one thing to test.
Handle handleOf(heif_context *context, quint32 id)
{
    heif_image_handle *handle = nullptr;
    if (!context || heif_context_get_image_handle(context, id, &handle).code != heif_error_Ok)
        return Handle();
    return Handle(handle);
}

// The colour space the page declares: an ICC profile, or the common
// primaries with the sRGB curve as nclx names them.
QColorSpace colourSpaceOf(const heif_image_handle *handle)
{
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const size_t length = heif_image_handle_get_raw_color_profile_size(handle);
        // The length comes from the file, so it is bounded before the allocation; a profile of
        // exactly 4194304 bytes is still read.
        if (length == 0 || length > 4 * 1024 * 1024)
            return QColorSpace();
        QByteArray icc(int(length), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
            return QColorSpace();
        return QColorSpace::fromIccProfile(icc);
    }
    heif_color_profile_nclx *nclx = nullptr;
    if (type != heif_color_profile_type_nclx
        || heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return QColorSpace();
    // Stays invalid for any other curve or primaries: the page then carries no colour space rather
    // than a wrong one.
    QColorSpace space;
    if (nclx->transfer_characteristics == heif_transfer_characteristic_IEC_61966_2_1) {
        if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5)
            space = QColorSpace(QColorSpace::SRgb);
        else if (nclx->color_primaries == heif_color_primaries_SMPTE_EG_432_1)
            space = QColorSpace(QColorSpace::DisplayP3);
    }
    // libheif allocated this record for the caller, so it is freed once its fields are read.
    heif_nclx_color_profile_free(nclx);
    return space;
}

// Has the signature QImage wants for a cleanup function; Qt calls it when the last QImage sharing
// the pixels is gone.
void releaseImage(void *image)
{
    heif_image_release(static_cast<heif_image *>(image));
}

} // namespace

HeifPages::HeifPages() = default;

HeifPages::~HeifPages()
{
    if (context)
        heif_context_free(context);
}

bool HeifPages::open(const uchar *data, qint64 size)
{
    // An object opens once. The context stays set even when a later step fails, so a second call
    // is refused here and the destructor does the freeing.
    if (context || !data || size <= 0)
        return false;
    // The decoders register themselves once, for the program's whole run.
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    if (!initialised)
        return false;
    context = heif_context_alloc();
    if (!context)
        return false;
    // Set before the parsing, so that the limit already holds while the file's structure is read.
    heif_context_set_maximum_image_size_limit(context, maxSide);
    // Tiles decode on the calling thread: the reader already runs on one of
    // the decode threads, and the cancel flag is looked at between pages.
    heif_context_set_max_decoding_threads(context, 0);
    // libheif goes on pointing into data after this call and reads the coded pictures from there
    // in decode(), hence the bytes must outlive the context.
    if (heif_context_read_from_memory_without_copy(context, data, size_t(size), nullptr).code
        != heif_error_Ok)
        return false;
    const int n = heif_context_get_number_of_top_level_images(context);
    if (n <= 0)
        return false;
    QVector<heif_item_id> listed(n);
    const int got = heif_context_get_list_of_top_level_image_IDs(context, listed.data(), n);
    heif_item_id primary = 0;
    const bool hasPrimary
            = heif_context_get_primary_image_ID(context, &primary).code == heif_error_Ok;
    if (hasPrimary)
        ids.append(primary);
    // The loop is bounded by got, the number of ids really filled in. The primary is skipped as it
    // already stands first: a list of 7, 9, 12 with 9 as primary gives 9, 7, 12.
    for (int i = 0; i < got; ++i) {
        if (!hasPrimary || listed.at(i) != primary)
            ids.append(listed.at(i));
    }
    return !ids.isEmpty();
}

QSize HeifPages::size(int page, qint64 *mostPixels) const
{
    const Handle handle = handleOf(context, itemId(page));
    if (!handle)
        return QSize();
    const QSize shown(heif_image_handle_get_width(handle.get()),
                      heif_image_handle_get_height(handle.get()));
    // A cropped page can cost more to decode than it shows: 8000 x 6000 cropped to 4000 x 3000
    // gives 48000000 pixels in *mostPixels, not 12000000. One factor is widened to qint64 first,
    // since the product of two ints could overflow.
    const qint64 ispe = qint64(qMax(0, heif_image_handle_get_ispe_width(handle.get())))
                        * qMax(0, heif_image_handle_get_ispe_height(handle.get()));
    if (mostPixels)
        *mostPixels = qMax(qint64(shown.width()) * shown.height(), ispe);
    return shown;
}

QImage HeifPages::decode(int page, QString *why) const
{
    const Handle handle = handleOf(context, itemId(page));
    if (!handle) {
        *why = QStringLiteral("no such page");
        return QImage();
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(
            heif_decoding_options_alloc());
    // Deeper pictures are brought down to 8 bits, the depth of each QImage format chosen below.
    options->convert_hdr_to_8bit = 1;
    heif_image *decoded = nullptr;
    const heif_error error
            = heif_decode_image(handle.get(),
                                &decoded,
                                heif_colorspace_RGB,
                                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                options.get());
    if (error.code != heif_error_Ok || !decoded) {
        if (decoded)
            heif_image_release(decoded);
        *why = QString::fromUtf8(error.message ? error.message : "cannot decode the page");
        return QImage();
    }
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    int stride = 0;
    uint8_t *pixels = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
    // A row must hold at least the bytes its format needs, or QImage would read past it: 100
    // pixels take 400 bytes with alpha and 300 without.
    if (!pixels || width <= 0 || height <= 0 || stride < width * (alpha ? 4 : 3)) {
        heif_image_release(decoded);
        *why = QStringLiteral("cannot decode the page");
        return QImage();
    }
    // Premultiplied pixels need the matching format, otherwise drawing would multiply their
    // colours by alpha a second time.
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif_image_handle_is_premultiplied_alpha(handle.get())
                                          ? QImage::Format_RGBA8888_Premultiplied
                                          : QImage::Format_RGBA8888;
    QImage image;
    // QImage's own rows are 32-bit aligned. An RGB page 5 pixels wide needs 15 bytes a row: with a
    // stride of 16 the buffer is taken as it is, with 15 the pixels are copied into rows laid out
    // by Qt and the decoded picture can go at once.
    if (stride % 4 == 0) {
        // The decoder's pixels are the picture's: they go when it does.
        image = QImage(pixels, width, height, stride, format, releaseImage, decoded);
    } else {
        image = QImage(pixels, width, height, stride, format).copy();
        heif_image_release(decoded);
    }
    if (image.isNull()) {
        *why = QStringLiteral("out of memory");
        return image;
    }
    // This only labels the picture; the pixel values are not converted.
    image.setColorSpace(colourSpaceOf(handle.get()));
    return image;
}
