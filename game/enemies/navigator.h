#pragma once
// Switches the level's navigation surface on and bakes its mesh one frame after the level starts, so
// that the mesh is made from the level as built (spawn points gone, every piece in place) rather than
// from the template as it was cloned. The surface is disabled in the template and carries no mesh.

#include "framework/ui/base.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/data/fields.h"
#include "platform/navigation/nav_mesh_surface.h"

namespace Orra {

class Navigator : public Torvik::Base {
public:
    eng::Ref<eng::NavMeshSurface> surface;
    ENG_FIELDS(surface)

    void Start() override;

private:
    eng::Routine EnableSurface();
};

} // namespace Orra
