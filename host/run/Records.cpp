/*
 * Writes record sizes and takes records apart again, little-endian whatever the machine's byte
 * order. RecordReader::next cuts one whole record off the received bytes; number and text then
 * consume its fields from the front, in the order written. Bytes that fit no record throw
 * BadRecord, while a record still arriving gives false and is tried again on a later call.
 */
#include "Records.h"

namespace host {

namespace {

std::uint64_t littleEndian(std::string_view bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Going through unsigned char keeps a byte of 0x80 or more from spreading its sign over
        // the higher bits.
        value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
    return value;
}

}  // namespace

void RecordWriter::putSize(std::size_t at, std::size_t size) {
    if (size > longestRecord) throw std::length_error("a record of more than 256 MiB");
    for (int i = 0; i < 4; ++i) buffer_[at + i] = static_cast<char>(size >> (8 * i));
}

std::int64_t RecordFields::number() {
    if (bytes_.size() < 8) throw BadRecord("a number cut short");
    const auto value = static_cast<std::int64_t>(littleEndian(bytes_, 8));
    bytes_.remove_prefix(8);
    return value;
}

std::string_view RecordFields::text() {
    if (bytes_.size() < 4) throw BadRecord("a text cut short");
    const std::size_t size = littleEndian(bytes_, 4);
    if (bytes_.size() - 4 < size) throw BadRecord("a text longer than its record");
    const std::string_view text = bytes_.substr(4, size);
    bytes_.remove_prefix(4 + size);
    return text;
}

bool RecordReader::next(Record& record, std::uint64_t lines) {
    // What was taken goes once it is a good part of the buffer, so that
    // taking many small records moves few bytes.
    if (taken_ > 0 && taken_ >= received_.size() / 2) {
        received_.erase(0, taken_);
        taken_ = 0;
    }
    const std::string_view rest = std::string_view(received_).substr(taken_);
    if (rest.size() < 5) return false;
    const auto kind = static_cast<RecordKind>(rest[0]);
    if (kind < RecordKind::StepStarted || kind > lastRecordKind) {
        throw BadRecord("a record of no known kind");
    }
    // The size counts the 8-byte place and the fields: a record with one number has size 16 and
    // takes 21 bytes in all.
    const std::size_t size = littleEndian(rest.substr(1), 4);
    if (size < 8 || size > longestRecord) throw BadRecord("a record of a size no record has");
    if (rest.size() < 13) return false;
    const std::uint64_t place = littleEndian(rest.substr(5), 8);
    // Places may repeat but not go back, nor run ahead of the lines written.
    if (place < lines_ || place > lines) throw BadRecord("a record out of place among the lines");
    if (rest.size() - 5 < size) return false;
    record.kind = kind;
    record.fields = RecordFields(rest.substr(13, size - 8));
    record.lines = lines_ = place;
    taken_ += 5 + size;
    return true;
}

}  // namespace host
