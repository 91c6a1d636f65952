#include "platform/math/matrix4x4.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/platform/math/math_test_helpers.h"

namespace eng {
namespace {

testing::AssertionResult NearMatrix(const Matrix4x4& a, const Matrix4x4& b, float eps = 1e-4f) {
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(a.m[i] - b.m[i]) <= eps)) {
            return testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
        }
    }
    return testing::AssertionSuccess();
}

TEST(Matrix4x4, StorageIsColumnMajorWithTranslationInColumnThree) {
    const Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[13], 2.0f);
    EXPECT_EQ(t.m[14], 3.0f);
    EXPECT_EQ(t(0, 3), 1.0f);
    EXPECT_EQ(t.GetColumn(3).Xyz(), (Vector3{1, 2, 3}));
    EXPECT_EQ(t.GetRow(0).w, 1.0f);
    EXPECT_EQ(t.GetPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(t.Transpose()(3, 0), 1.0f);
    EXPECT_EQ(Matrix4x4{}, Matrix4x4::Identity());
}

TEST(Matrix4x4, TrsAppliesScaleThenRotationThenTranslation) {
    const Vector3 position{5, -1, 2};
    const Quaternion rotation = Quaternion::Euler(20, 135, -40);
    const Vector3 scale{2, 0.5f, 3};
    const Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);

    const Vector3 points[] = {Vector3::Zero(), {1, 2, 3}, {-4, 0.25f, 9}};
    for (const Vector3& p : points) {
        const Vector3 expected = position + rotation * Vector3::Scale(scale, p);
        EXPECT_TRUE(Near(trs.MultiplyPoint3x4(p), expected)) << p;
        EXPECT_TRUE(Near(trs.MultiplyPoint(p), expected)) << p;
        EXPECT_TRUE(Near(trs.MultiplyVector(p), rotation * Vector3::Scale(scale, p))) << p;
    }
    EXPECT_TRUE(
        NearMatrix(trs, Matrix4x4::Translate(position) * Matrix4x4::Rotate(rotation) * Matrix4x4::Scale(scale)));
}

TEST(Matrix4x4, InverseUndoesTrsAndGeneralMatrices) {
    const Matrix4x4 trs = Matrix4x4::TRS({5, -1, 2}, Quaternion::Euler(20, 135, -40), {2, 0.5f, 3});
    const Matrix4x4 inv = trs.Inverse();
    for (const Vector3& p : {Vector3{1, 2, 3}, Vector3{-7, 0, 0.5f}}) {
        EXPECT_TRUE(Near(inv.MultiplyPoint3x4(trs.MultiplyPoint3x4(p)), p)) << p;
    }
    EXPECT_TRUE(NearMatrix(trs * inv, Matrix4x4::Identity()));

    // A full matrix with a non-trivial bottom row (a projection times a view).
    const Matrix4x4 m = Matrix4x4::Perspective(60, 1.5f, 0.3f, 100) *
                        Matrix4x4::WorldToCameraMatrix({1, 2, -10}, Quaternion::Euler(10, 30, 0));
    Matrix4x4 mInv;
    ASSERT_TRUE(m.TryInverse(mInv));
    EXPECT_TRUE(NearMatrix(m * mInv, Matrix4x4::Identity(), 1e-3f));
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).Determinant(), 24.0f, 1e-5f);
}

TEST(Matrix4x4, SingularMatrixHasNoInverseAndYieldsIdentity) {
    const Matrix4x4 flat = Matrix4x4::Scale({1, 0, 1});
    Matrix4x4 out = Matrix4x4::Translate({9, 9, 9});
    EXPECT_FALSE(flat.TryInverse(out));
    EXPECT_EQ(out, Matrix4x4::Translate({9, 9, 9})) << "left untouched";
    EXPECT_EQ(flat.Inverse(), Matrix4x4::Identity());
    EXPECT_EQ(Matrix4x4::Zero().Inverse(), Matrix4x4::Identity());
    // So small that 1 / det overflows.
    EXPECT_EQ(Matrix4x4::Scale({1e-15f, 1e-15f, 1e-15f}).Inverse(), Matrix4x4::Identity());
}

TEST(Matrix4x4, PerspectiveMapsNearToMinusOneAndFarToPlusOneLookingDownPositiveZ) {
    const float zNear = 0.5f;
    const float zFar = 200.0f;
    const Matrix4x4 p = Matrix4x4::Perspective(90.0f, 2.0f, zNear, zFar);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, zNear}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, zFar}).z, 1.0f, 1e-4f);
    const Vector4 clip = p * Vector4{0, 0, 10, 1};
    EXPECT_FLOAT_EQ(clip.w, 10.0f) << "w is the view depth";
    // With a 90 degree vertical field of view the top edge is at y == z; the side edge at x == 2z.
    const Vector3 topRight = p.MultiplyPoint({20, 10, 10});
    EXPECT_NEAR(topRight.x, 1.0f, 1e-5f);
    EXPECT_NEAR(topRight.y, 1.0f, 1e-5f);
    const Vector3 bottomLeft = p.MultiplyPoint({-20, -10, 10});
    EXPECT_NEAR(bottomLeft.x, -1.0f, 1e-5f);
    EXPECT_NEAR(bottomLeft.y, -1.0f, 1e-5f);
    // Depth grows monotonically between the planes.
    EXPECT_LT(p.MultiplyPoint({0, 0, 1}).z, p.MultiplyPoint({0, 0, 50}).z);
    EXPECT_EQ(Matrix4x4::Perspective(60, 1, 1, 1), Matrix4x4::Identity());
    EXPECT_EQ(Matrix4x4::Perspective(0, 1, 0.1f, 10), Matrix4x4::Identity());
}

TEST(Matrix4x4, OrthoMapsTheBoxOntoClipSpace) {
    const Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -3, 3, 1, 11);
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -3, 1}), {-1, -1, -1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({4, 3, 11}), {1, 1, 1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({0, 0, 6}), {0, 0, 0}));
    EXPECT_EQ(Matrix4x4::Ortho(1, 1, 0, 1, 0, 1), Matrix4x4::Identity());
}

TEST(Matrix4x4, WorldToCameraPutsWhatTheCameraFacesOnPositiveZ) {
    const Vector3 eye{3, 1, -4};
    const Quaternion look = Quaternion::Euler(0, 90, 0); // facing +X
    const Matrix4x4 view = Matrix4x4::WorldToCameraMatrix(eye, look);
    EXPECT_TRUE(Near(view.MultiplyPoint3x4(eye), Vector3::Zero()));
    EXPECT_TRUE(Near(view.MultiplyPoint3x4(eye + Vector3{5, 0, 0}), {0, 0, 5}));
    EXPECT_TRUE(Near(view.MultiplyPoint3x4(eye + Vector3{0, 2, 0}), {0, 2, 0}));
    // The camera's right is world -Z when it faces +X.
    EXPECT_TRUE(Near(view.MultiplyPoint3x4(eye + Vector3{0, 0, -1}), {1, 0, 0}));
    EXPECT_TRUE(NearMatrix(view, Matrix4x4::TRS(eye, look, Vector3::One()).Inverse()));
}

} // namespace
} // namespace eng
