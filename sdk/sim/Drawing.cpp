/*
 * Keeps a frame's boxes and texts as one byte string and turns it back into marks to list or
 * paint. Drawing appends fields through put, and Reader takes them back in the same order, so a
 * change to one side needs the same change to the other. Listing, painting and checking foreign
 * bytes share one walk over the marks.
 */
#include "Drawing.h"

#include <bit>
#include <cstdint>

namespace sim {

namespace {

// Each mark starts with its kind; numbers are 4 bytes, least significant
// first, floats by their bits: equal bytes are an equal drawing on every
// machine.
enum class Mark : std::uint8_t { Box = 1, Text = 2 };

// Shifting makes the order independent of the machine: 1366 is 0x556 and goes out as 56 05 00 00.
void put(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
}
void put(std::string& bytes, int value) { put(bytes, static_cast<std::uint32_t>(value)); }
void put(std::string& bytes, float value) { put(bytes, std::bit_cast<std::uint32_t>(value)); }
void put(std::string& bytes, Rgba color) {
    bytes += static_cast<char>(color.r);
    bytes += static_cast<char>(color.g);
    bytes += static_cast<char>(color.b);
    bytes += static_cast<char>(color.a);
}

// Reads the bytes as written, failing at the first that are missing.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes), size_(bytes.size()) {}
    bool done() const { return rest_.empty(); }
    // How many bytes have been read.
    std::size_t read() const { return size_ - rest_.size(); }
    bool failed() const { return failed_; }

    std::uint8_t byte() {
        if (rest_.empty()) return fail();
        const auto value = static_cast<std::uint8_t>(rest_[0]);
        rest_.remove_prefix(1);
        return value;
    }
    std::uint32_t word() {
        if (rest_.size() < 4) return fail();
        std::uint32_t value = 0;
        // Starts at the highest byte; the unsigned cast keeps a byte of 0x80 or more from
        // spreading its sign over the others.
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(rest_[i]);
        rest_.remove_prefix(4);
        return value;
    }
    int integer() { return static_cast<int>(word()); }
    float real() { return std::bit_cast<float>(word()); }
    Vector2 vector() {
        const int x = integer();
        return {x, integer()};
    }
    Rgba color() {
        // Declarators and braced initialisers run left to right, which keeps the bytes in order;
        // function arguments would not promise that.
        const std::uint8_t r = byte(), g = byte(), b = byte();
        return {r, g, b, byte()};
    }
    std::string_view text(std::uint32_t size) {
        // The size comes from the bytes themselves, and substr would quietly return a shorter text
        // if it were too large.
        if (rest_.size() < size) {
            fail();
            return {};
        }
        const std::string_view text = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return text;
    }

private:
    // Dropping the rest makes each later byte or word fail too and read as 0, so readMark can read
    // a whole mark and test failed() once at the end.
    std::uint8_t fail() {
        failed_ = true;
        rest_ = {};
        return 0;
    }

    std::string_view rest_;
    std::size_t size_;
    bool failed_ = false;
};

constexpr std::size_t canvasBytes = 8;

// Reads the next mark. Returns false when the bytes hold no whole mark.
bool readMark(Reader& reader, DrawnMark& mark) {
    // walkMarks reuses one mark, so without this reset a box after a text would keep its string
    // and scales.
    mark = DrawnMark{};
    const auto kind = static_cast<Mark>(reader.byte());
    mark.position = reader.vector();
    mark.color = reader.color();
    if (kind == Mark::Box) {
        mark.kind = DrawnMark::Kind::Box;
        mark.size = reader.vector();
    } else if (kind == Mark::Text) {
        mark.kind = DrawnMark::Kind::Text;
        mark.xScale = reader.real();
        mark.yScale = reader.real();
        mark.text = reader.text(reader.word());
    } else {
        return false;
    }
    return !reader.failed();
}

// Walks the marks after the canvas's size, handing each to VISIT with where
// it lies in the drawing's bytes. Returns false when the bytes are no list
// of marks, having handed on those before the first that is none.
template <class Visit>
bool walkMarks(Reader& reader, Visit visit) {
    for (DrawnMark mark; !reader.done();) {
        const std::size_t at = reader.read();
        // A failed read leaves nothing behind it, which done() would take for a proper end, so the
        // result must be tested here.
        if (!readMark(reader, mark)) return false;
        // The offset holds for a reader that began after the canvas size, as in marks and
        // paintOnto. There the first mark is at 8, and if it is a box, of 1 + 8 + 4 + 8 = 21
        // bytes, the next is at 29.
        visit(mark, canvasBytes + at, reader.read() - at);
    }
    return true;
}

}  // namespace

Drawing::Drawing(Vector2 canvasSize) : canvasSize_(canvasSize) {
    put(bytes_, canvasSize.X);
    put(bytes_, canvasSize.Y);
}

std::optional<Drawing> Drawing::read(std::string_view bytes) {
    Reader reader(bytes);
    // The private constructor writes no bytes, since the input already starts with the canvas
    // size.
    Drawing drawing;
    drawing.canvasSize_ = reader.vector();
    if (reader.failed() || !walkMarks(reader, [](const DrawnMark&, std::size_t, std::size_t) {})) {
        return std::nullopt;
    }
    drawing.bytes_ = bytes;
    return drawing;
}

void Drawing::box(Vector2 position, Vector2 size, Rgba color) {
    bytes_ += static_cast<char>(Mark::Box);
    put(bytes_, position.X);
    put(bytes_, position.Y);
    put(bytes_, color);
    put(bytes_, size.X);
    put(bytes_, size.Y);
}

void Drawing::text(Vector2 position, std::string_view text, float xScale, float yScale,
                   Rgba color) {
    bytes_ += static_cast<char>(Mark::Text);
    put(bytes_, position.X);
    put(bytes_, position.Y);
    put(bytes_, color);
    put(bytes_, xScale);
    put(bytes_, yScale);
    put(bytes_, static_cast<std::uint32_t>(text.size()));
    bytes_ += text;
}

// The texts are views into bytes_, so a later box or text call, which may move the string's
// storage, can leave them dangling.
std::vector<DrawnMark> Drawing::marks() const& {
    Reader reader(std::string_view(bytes_).substr(canvasBytes));
    std::vector<DrawnMark> marks;
    walkMarks(reader,
              [&marks](const DrawnMark& mark, std::size_t, std::size_t) { marks.push_back(mark); });
    return marks;
}

std::vector<PaintedMark> Drawing::paintOnto(Image& picture) const {
    Reader reader(std::string_view(bytes_).substr(canvasBytes));
    std::vector<PaintedMark> painted;
    walkMarks(reader, [&](const DrawnMark& mark, std::size_t at, std::size_t size) {
        const Rows rows =
            mark.kind == DrawnMark::Kind::Box
                ? fillBox(picture, mark.position, mark.size, mark.color)
                : drawText(picture, mark.position, mark.text, mark.xScale, mark.yScale, mark.color);
        // Marks that painted nothing, such as a box wholly off the picture, are left out, so
        // positions in this list need not match those in marks().
        if (!rows.empty()) painted.push_back({rows, at, size});
    });
    return painted;
}

}  // namespace sim
