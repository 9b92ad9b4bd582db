#include "document/pdf/pdf_scan_contents.h"

#include "document/pdf/pdf_stream_sinks.h"

#include <qpdf/Pipeline.hh>

#include <set>
#include <string_view>
#include <vector>

namespace tessaly {
namespace {

// A scanned page's contents are a line or two; contents this long are not a scan's, and are not
// worth holding in memory to find out.
constexpr std::size_t kMostContentBytes = 4096;

// Scanners write one content stream; a page made of many pieces is not a plain scan.
constexpr std::size_t kMostContentStreams = 16;

// More nested saved states than a plain page needs: deeper nesting is not a scan's.
constexpr int kMostDepth = 16;

// Operators that change only what filling, stroking or text use, or mark content: none of them
// changes how an image XObject is drawn. A graphics state dictionary (gs) could set a soft mask or
// a blend mode, and a path could clip: they are not among them.
bool leavesImagesAlone(std::string_view op)
{
    static const std::set<std::string_view> harmless = {"w", "J", "j", "M", "d", "ri", "i", "g", "G", "rg",
        "RG", "k", "K", "cs", "CS", "sc", "SC", "scn", "SCN", "BMC", "BDC", "EMC", "MP", "DP"};
    return harmless.count(op) != 0;
}

class SoleImageCheck : public QPDFObjectHandle::ParserCallbacks {
public:
    using QPDFObjectHandle::ParserCallbacks::handleObject;

    void handleObject(QPDFObjectHandle object) override
    {
        if (refused_)
            return;
        if (!object.isOperator()) {
            operands_.push_back(object);
            if (operands_.size() > 6)
                refuse();
            return;
        }
        apply(object.getOperatorValue());
        operands_.clear();
    }

    void handleEOF() override { }

    std::optional<SoleImagePlacement> placement() const
    {
        if (refused_ || !drawn_)
            return std::nullopt;
        return placement_;
    }

private:
    void apply(const std::string& op)
    {
        if (op == "q") {
            if (!operands_.empty() || ++depth_ > kMostDepth)
                refuse();
        } else if (op == "Q") {
            // A matrix undone before the image is drawn does not place it.
            if (!operands_.empty() || depth_ == 0 || (matrixSet_ && !drawn_ && depth_ == matrixDepth_))
                refuse();
            --depth_;
        } else if (op == "cm") {
            setMatrix();
        } else if (op == "Do") {
            if (drawn_ || !matrixSet_ || operands_.size() != 1 || !operands_[0].isName())
                return refuse();
            placement_.name = operands_[0].getName();
            drawn_ = true;
        } else if (op == "BDC" && !operands_.empty() && operands_[0].isName()
            && operands_[0].getName() == "/OC") {
            refuse(); // optional content may hide what it marks
        } else if (!leavesImagesAlone(op)) {
            refuse();
        }
    }

    void setMatrix()
    {
        if (matrixSet_ || drawn_ || operands_.size() != 6)
            return refuse();
        double values[6];
        for (std::size_t i = 0; i < 6; ++i)
            if (!operands_[i].getValueAsNumber(values[i]))
                return refuse();
        placement_.a = values[0];
        placement_.b = values[1];
        placement_.c = values[2];
        placement_.d = values[3];
        placement_.e = values[4];
        placement_.f = values[5];
        matrixSet_ = true;
        matrixDepth_ = depth_;
    }

    void refuse()
    {
        refused_ = true;
        terminateParsing();
    }

    std::vector<QPDFObjectHandle> operands_;
    SoleImagePlacement placement_;
    int depth_ = 0;
    int matrixDepth_ = 0;
    bool matrixSet_ = false;
    bool drawn_ = false;
    bool refused_ = false;
};

// The page's content streams joined, or nothing when they are longer than a scan's or cannot be
// decoded.
std::optional<std::string> joinedContents(QPDFObjectHandle page)
{
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream())
        streams.push_back(contents);
    else if (contents.isArray() && contents.getArrayNItems() <= static_cast<int>(kMostContentStreams))
        streams = contents.getArrayAsVector();
    else
        return std::nullopt;
    std::string joined;
    for (QPDFObjectHandle& stream : streams) {
        if (!stream.isStream())
            return std::nullopt;
        BoundedStringSink sink(joined, kMostContentBytes);
        bool decoded = false;
        if (!stream.pipeStreamData(&sink, &decoded, 0, qpdf_dl_generalized) || !decoded || sink.overflowed())
            return std::nullopt;
        // Streams are joined where a token ends.
        joined += '\n';
    }
    return joined;
}

} // namespace

std::optional<SoleImagePlacement> soleImagePlacement(QPDF& document, QPDFObjectHandle page)
{
    const std::optional<std::string> contents = joinedContents(page);
    if (!contents)
        return std::nullopt;
    SoleImageCheck check;
    QPDFObjectHandle::parseContentStream(QPDFObjectHandle::newStream(&document, *contents), &check);
    return check.placement();
}

} // namespace tessaly
