// The second drawing of a mesh: only objects a camera drew, once a frame, with the extra material,
// by the one persistent runner.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/testing/world_fixture.h"
#include "widgets/mesh_overdraw.h"

namespace Torvik {
namespace {

using eng::Color;
using eng::Vector3;

// Steps a test world whose renderer draws into a null backend, then checks instance counts,
// visibility flags and colours. Being drawn in one frame is what earns a widget its extra drawing
// in the next, so the tests step once before they expect any overdraw. Counts come from the last
// stepped frame, while Drawn builds a further frame through the same renderer.
class MeshOverdrawTest : public eng::testing::WorldTest {
protected:
    MeshOverdrawTest() {
        renderer_.Attach(World());
        eng::SceneObject* camera = World().CreateObject("Camera");
        // From z = -10 the camera looks towards +z, so a cube at the origin is in view and one at
        // z = -30 lies 20 units behind it.
        camera->Transform().SetPosition({0, 0, -10});
        camera->Transform().LookAt(Vector3::Zero());
        camera->AddComponent<eng::Camera>();
    }
    // Derived members are destroyed before the base class, so the system must leave the world
    // while renderer_ still exists.
    ~MeshOverdrawTest() override { World().RemoveSystem(&renderer_); }

    // A lit cube whose overdraw draws it again in `extra` (none: the cube's own material).
    MeshOverdraw* AddCube(Vector3 position, std::shared_ptr<eng::Material> extra) {
        eng::SceneObject* o = World().CreateObject("Cube");
        // Kept inactive until the mesh, the shared material and the extra material are set, so
        // activation sees the finished object.
        o->SetActive(false);
        o->Transform().SetPosition(position);
        o->AddComponent<eng::MeshFilter>()->SetPrimitive(eng::PrimitiveType::Cube);
        o->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(base_);
        auto* w = o->AddComponent<MeshOverdraw>();
        if (extra) {
            w->material = eng::AssetRef<eng::Material>("", std::move(extra));
        }
        o->SetActive(true);
        return w;
    }
    // The colours and positions of the mesh instances the camera draws now.
    std::vector<eng::MeshInstance> Drawn() {
        std::vector<eng::MeshInstance> out;
        for (const eng::ViewPass& pass : renderer_.BuildFrame({540, 960}).passes) {
            for (const eng::DrawItem& item : pass.draws) {
                // Draw items of other kinds are skipped.
                if (const auto* m = std::get_if<eng::MeshBatch>(&item)) {
                    out.insert(out.end(), m->instances.begin(), m->instances.end());
                }
            }
        }
        return out;
    }
    int InstancesOfLastFrame() const { return renderer_.Stats().instances; }

    std::shared_ptr<eng::Material> base_ = std::make_shared<eng::Material>(eng::ShaderKind::Lit);
    eng::NullRenderBackend backend_;
    // Declared after backend_, which it is constructed with and must not outlive.
    eng::RenderSystem renderer_{backend_};
};

TEST_F(MeshOverdrawTest, OnlyADrawnObjectIsDrawnAgainWithItsExtraMaterialInTheNextFrame) {
    auto glow = std::make_shared<eng::Material>(eng::ShaderKind::Unlit);
    glow->SetColor(Color::Red());
    MeshOverdraw* seen = AddCube({0, 0, 0}, glow);
    MeshOverdraw* behind = AddCube({0, 0, -30}, glow); // behind the camera: culled
    Step();
    EXPECT_EQ(InstancesOfLastFrame(), 1) << "nothing was visible before the first frame";
    EXPECT_TRUE(seen->isVisible);
    EXPECT_FALSE(behind->isVisible);

    Step();
    EXPECT_EQ(InstancesOfLastFrame(), 2) << "the cube and its overdraw";
    // Called by hand because Drawn builds its frame without a Step.
    MeshOverdrawer::DrawVisible(renderer_);
    EXPECT_FALSE(seen->isVisible) << "cleared once drawn";
    int red = 0;
    for (const eng::MeshInstance& i : Drawn()) {
        if (i.color == Color::Red()) {
            ++red;
            EXPECT_EQ(i.model.GetPosition(), seen->Transform().Position());
        }
    }
    EXPECT_EQ(red, 1);

    seen->SetEnabled(false);
    // The count read below is the second frame's, so a drawing left over from before the disabling
    // cannot affect it.
    Step(2);
    EXPECT_EQ(InstancesOfLastFrame(), 1) << "a disabled widget is not drawn again";
    EXPECT_FALSE(seen->isVisible);
}

TEST_F(MeshOverdrawTest, OneRunnerServesEveryWidgetAndWithoutAnExtraMaterialTheRenderersIsUsed) {
    MeshOverdraw* plain = AddCube({1, 0, 0}, nullptr);
    AddCube({-1, 0, 0}, nullptr);
    EXPECT_EQ(plain->Material(), base_);
    int runners = 0;
    for (const auto& root : World().PersistentScene().Roots()) {
        // Each match adds 1; both the name and the component must fit.
        runners += root->Name() == MeshOverdrawer::kName && root->GetComponent<MeshOverdrawer>() != nullptr;
    }
    EXPECT_EQ(runners, 1);
    EXPECT_EQ(MeshOverdraw::All().size(), 2u);
    Step(2);
    // Two cubes, each drawn once normally and once again: 2 + 2 = 4.
    EXPECT_EQ(InstancesOfLastFrame(), 4);
}

} // namespace
} // namespace Torvik
