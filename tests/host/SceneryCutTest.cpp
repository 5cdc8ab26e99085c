// Cutting away the parts of flat scenery that a later opaque piece paints over.
#include "host/render/SceneryCut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using Quad = SceneryCut::Quad;

// An axis-aligned quad from `lo` to `hi` on the view plane, uv (0, 0) at `lo`.
Quad At(glm::vec2 lo, glm::vec2 hi, float depth, bool opaque = true) {
    Quad q;
    q.origin = lo;
    q.extent = hi - lo;
    q.depth = depth;
    q.opaque = opaque;
    q.aligned = true;
    return q;
}

TEST(SceneryCutTest, ALaterOpaquePieceCutsWhatItCoversAcrossAWholeSide) {
    // A hill 4 wide from y 0 to 4, at depth 30; what is laid over it afterwards.
    const Quad hill = At({0, 0}, {4, 4}, 30, false);
    struct Case {
        std::string what;
        Quad later;
        glm::vec4 uv;  // the hill's part left
    };
    const Case cases[] = {
        {"fields over its lower quarter", At({-10, -5}, {10, 1}, 12), {0, 0.25f, 1, 1}},
        {"a band over its upper half", At({-1, 2}, {5, 9}, 20), {0, 0, 1, 0.5f}},
        {"a wall over its left side", At({-1, -1}, {1, 5}, 20), {0.25f, 0, 1, 1}},
        {"a sky over all of it", At({-8, -8}, {8, 8}, 30), {0, 1, 1, 1}},
        {"a strip across its middle (two parts would be left)",
         At({-8, 1}, {8, 2}, 12),
         {0, 0, 1, 1}},
        {"fields not as wide as it", At({1, -5}, {10, 1}, 12), {0, 0, 1, 1}},
        {"see-through fields", At({-10, -5}, {10, 1}, 12, false), {0, 0, 1, 1}},
        {"fields behind it", At({-10, -5}, {10, 1}, 31), {0, 0, 1, 1}},
        {"fields mirrored (uv 0 on their other side)",
         At({10, 1}, {-10, -5}, 12),
         {0, 0.25f, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<Quad> quads{hill, c.later};
        SceneryCut::Apply(quads);
        EXPECT_EQ(quads[0].uv, c.uv) << c.what;
        EXPECT_EQ(quads[1].uv, glm::vec4(0, 0, 1, 1)) << c.what << ": the later one is whole";
    }
    std::vector<Quad> covered{hill, At({-8, -8}, {8, 8}, 30)};
    SceneryCut::Apply(covered);
    EXPECT_TRUE(covered[0].Empty());
}

TEST(SceneryCutTest, OnlyPiecesAlongTheViewsAxesAndLaterOnesCut) {
    const Quad fields = At({-10, -5}, {10, 1}, 12);
    Quad slanted = At({0, 0}, {4, 4}, 30);
    slanted.aligned = false;
    std::vector<Quad> quads{slanted, fields};
    SceneryCut::Apply(quads);
    EXPECT_EQ(quads[0].uv, glm::vec4(0, 0, 1, 1)) << "a turned piece is left whole";

    quads = {fields, At({0, 0}, {4, 4}, 30)};
    SceneryCut::Apply(quads);
    EXPECT_EQ(quads[1].uv, glm::vec4(0, 0, 1, 1)) << "an earlier piece is painted over";

    // A mirrored hill (uv 0 at its top) under the fields and a band: each cuts one end.
    quads = {At({0, 4}, {4, 0}, 30), fields, At({-8, 3}, {8, 9}, 25)};
    SceneryCut::Apply(quads);
    EXPECT_EQ(quads[0].uv, glm::vec4(0, 0.25f, 1, 0.75f));
    quads = {At({0, 4}, {4, 0}, 30), fields, At({-8, 0.5f}, {8, 9}, 25)};
    SceneryCut::Apply(quads);
    EXPECT_TRUE(quads[0].Empty()) << "between them they cover it all";
}

}  // namespace
}  // namespace host
