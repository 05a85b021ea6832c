# Builds small scenes from scratch with Blender's Python API and writes them
# with Blender's own COLLADA exporter, as test fixtures for the COLLADA
# loader: one static scene inside the subset the loader reads, and one file
# for each construct outside it.
#
#   blender -b --factory-startup --python tools/blender_fixtures/export_fixtures.py -- OUTDIR
#
# Every exporter option that decides what the file holds is set explicitly,
# so a different default in another Blender version does not change the
# fixtures silently.
import math
import os
import sys

import bpy

# Options shared by every export; each file below overrides what it tests.
EXPORT_OPTIONS = dict(
    check_existing=False,
    apply_modifiers=False,
    selected=False,
    include_children=False,
    include_armatures=False,
    include_shapekeys=False,
    include_animations=False,
    include_all_actions=False,
    export_animation_type_selection="sample",
    sampling_rate=1,
    keep_smooth_curves=False,
    keep_keyframes=False,
    keep_flat_curves=False,
    active_uv_only=True,
    use_texture_copies=True,
    triangulate=True,
    use_object_instantiation=True,
    use_blender_profile=False,
    sort_by_name=True,
    export_object_transformation_type_selection="matrix",
    export_animation_transformation_type_selection="matrix",
    export_global_forward_selection="Y",
    export_global_up_selection="Z",
    apply_global_orientation=False,
    open_sim=False,
    limit_precision=True,
    keep_bind_info=False,
)

# The texture's file name is lower case: the loader looks textures up in
# the scene's folder under the lower-case file name the document gives.
TEXTURE_NAME = "checker.png"
TEXTURE_SIZE = 8


def empty_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.frame_start = 1
    scene.frame_end = 5
    scene.render.resolution_x = 640
    scene.render.resolution_y = 360
    return scene


def export(outdir, name, **overrides):
    options = dict(EXPORT_OPTIONS)
    options.update(overrides)
    path = os.path.join(outdir, name)
    result = bpy.ops.wm.collada_export(filepath=path, **options)
    if result != {"FINISHED"}:
        raise RuntimeError("export of %s failed: %s" % (name, result))
    print("wrote", path)


def link(obj):
    bpy.context.scene.collection.objects.link(obj)
    return obj


def mesh_object(name, make_mesh, location=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), parent=None):
    """An object made by a primitive operator, renamed, placed relative to its parent."""
    make_mesh()
    obj = bpy.context.active_object
    obj.name = name
    obj.data.name = name
    if parent is not None:
        obj.parent = parent
    obj.location = location
    obj.rotation_euler = [math.radians(a) for a in rotation]
    obj.scale = scale
    return obj


def colour_material(name, rgba):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    material.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = rgba
    return material


def texture_material(name, image):
    """A material whose base colour comes from an image texture node."""
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    nodes = material.node_tree.nodes
    texture = nodes.new("ShaderNodeTexImage")
    texture.image = image
    material.node_tree.links.new(texture.outputs["Color"], nodes["Principled BSDF"].inputs["Base Color"])
    return material


def checker_image(outdir):
    """A small RGBA checkerboard, saved as PNG beside the scene file."""
    image = bpy.data.images.new("checker", TEXTURE_SIZE, TEXTURE_SIZE, alpha=True)
    pixels = []
    for y in range(TEXTURE_SIZE):
        for x in range(TEXTURE_SIZE):
            light = (x // 2 + y // 2) % 2 == 0
            pixels += [0.9, 0.8, 0.2, 1.0] if light else [0.1, 0.2, 0.6, 1.0]
    image.pixels = pixels
    image.filepath_raw = os.path.join(outdir, TEXTURE_NAME)
    image.file_format = "PNG"
    image.save()
    return image


def static_scene(outdir):
    """Inside the subset: triangulated meshes under matrix transforms, a
    parent chain, a textured and two coloured materials (one mesh carrying
    two of them), vertex colours, a linked duplicate, a perspective camera,
    point lights."""
    empty_scene()
    checker = texture_material("Checker", checker_image(outdir))
    red = colour_material("Red", (0.8, 0.1, 0.1, 1.0))
    grey = colour_material("Grey", (0.5, 0.5, 0.5, 1.0))

    ground = mesh_object("Ground", lambda: bpy.ops.mesh.primitive_plane_add(size=8))
    ground.data.materials.append(grey)
    # Vertex colours: the triangles get a COLOR input beside VERTEX, NORMAL
    # and TEXCOORD.
    tint = ground.data.vertex_colors.new(name="Tint")
    for i, loop_colour in enumerate(tint.data):
        loop_colour.color = (0.2 * i, 0.5, 1.0 - 0.2 * i, 1.0)

    # An empty at the root carries a chain: base -> column -> cap.
    rig = link(bpy.data.objects.new("Rig", None))
    rig.location = (1, -1, 0)
    rig.rotation_euler = (0, 0, math.radians(30))
    base = mesh_object("Base", bpy.ops.mesh.primitive_cube_add, location=(0, 0, 0.5), parent=rig)
    base.data.materials.append(checker)
    column = mesh_object("Column", lambda: bpy.ops.mesh.primitive_cylinder_add(vertices=6, radius=0.3, depth=2),
                         location=(0, 0, 1.5), rotation=(0, 0, 15), parent=base)
    column.data.materials.append(red)
    cap = mesh_object("Cap", lambda: bpy.ops.mesh.primitive_cone_add(vertices=5, radius1=0.5, depth=0.6),
                      location=(0, 0, 1.3), scale=(1, 1, 0.5), parent=column)
    # Two materials on one mesh: the bottom face is grey, the rest checker.
    cap.data.materials.append(checker)
    cap.data.materials.append(grey)
    bottom = min(cap.data.polygons, key=lambda p: p.center.z)
    bottom.material_index = 1

    # A linked duplicate shares the base's mesh data: one geometry, two instances.
    twin = link(bpy.data.objects.new("Twin", base.data))
    twin.location = (-2, 2, 0.5)
    twin.rotation_euler = (0, 0, math.radians(45))

    camera_data = bpy.data.cameras.new("Eye")
    camera_data.type = "PERSP"
    camera_data.lens_unit = "FOV"
    camera_data.sensor_fit = "HORIZONTAL"
    camera_data.angle = math.radians(60)
    camera_data.clip_start = 0.1
    camera_data.clip_end = 100
    camera = link(bpy.data.objects.new("Eye", camera_data))
    camera.location = (7, -7, 5)
    camera.rotation_euler = (math.radians(63), 0, math.radians(45))
    bpy.context.scene.camera = camera

    for name, location, colour in (("Lamp", (3, -2, 6), (1.0, 0.9, 0.8)), ("Fill", (-4, 3, 3), (0.4, 0.5, 1.0))):
        light_data = bpy.data.lights.new(name, "POINT")
        light_data.color = colour
        light_data.energy = 500
        light = link(bpy.data.objects.new(name, light_data))
        light.location = location

    export(outdir, "static_scene.dae")


def polylist(outdir):
    """Outside the subset: an untriangulated mesh is written as polylist."""
    empty_scene()
    cube = mesh_object("Cube", bpy.ops.mesh.primitive_cube_add)
    cube.data.materials.append(colour_material("Red", (0.8, 0.1, 0.1, 1.0)))
    export(outdir, "polylist.dae", triangulate=False)


def keyed_cube(name="Cube"):
    """A cube moving and turning over frames 1 to 5 (bezier keys, Blender's default)."""
    empty_scene()
    cube = mesh_object(name, bpy.ops.mesh.primitive_cube_add)
    cube.location = (0, 0, 0)
    cube.rotation_euler = (0, 0, 0)
    cube.keyframe_insert("location", frame=1)
    cube.keyframe_insert("rotation_euler", frame=1)
    cube.location = (2, 0, 1)
    cube.rotation_euler = (0, 0, math.radians(90))
    cube.keyframe_insert("location", frame=5)
    cube.keyframe_insert("rotation_euler", frame=5)
    return cube


def animated(outdir):
    """Outside the subset: object animation, sampled per frame as matrices
    (the exporter's default), which Blender targets at the node's
    "transform" element."""
    keyed_cube()
    export(outdir, "animated_matrix.dae", include_animations=True, export_animation_type_selection="sample",
           export_animation_transformation_type_selection="matrix")


def animated_decomposed(outdir):
    """Outside the subset: the same animation as decomposed channels
    (location.X, rotationZ.ANGLE, ...)."""
    keyed_cube()
    export(outdir, "animated_decomposed.dae", include_animations=True, export_animation_type_selection="sample",
           export_animation_transformation_type_selection="decomposed",
           export_object_transformation_type_selection="decomposed")


def bezier(outdir):
    """Outside the subset: the keys themselves as bezier curves, whose
    samplers carry IN_TANGENT and OUT_TANGENT inputs. The object is named
    "Translate" so that its first channel target, Translate/location.X,
    passes the loader's substring test for translate channels and the
    tangent input is what gets rejected; under any other name the target
    itself is rejected first, as in animated_decomposed.dae."""
    keyed_cube("Translate")
    export(outdir, "bezier.dae", include_animations=True, export_animation_type_selection="keys",
           keep_smooth_curves=True, keep_keyframes=True,
           export_animation_transformation_type_selection="decomposed",
           export_object_transformation_type_selection="decomposed")


def orthographic(outdir):
    """Outside the subset: an orthographic camera."""
    empty_scene()
    camera_data = bpy.data.cameras.new("Plan")
    camera_data.type = "ORTHO"
    camera_data.ortho_scale = 10
    camera = link(bpy.data.objects.new("Plan", camera_data))
    camera.location = (0, 0, 10)
    export(outdir, "orthographic.dae")


# A texture named as a maker names it, with capitals and spaces: the
# document refers to it by a URI ("Rusty%20Metal%20Plate.png"), and the
# lower-case name the loader derives from it is not the name on disk.
MAKER_TEXTURE_NAME = "Rusty Metal Plate.png"


def texture_names(outdir):
    """A textured cube, a camera and a light exported with the exporter's
    default settings, as a maker exports a model."""
    empty_scene()
    image = bpy.data.images.new("Rusty Metal Plate", TEXTURE_SIZE, TEXTURE_SIZE, alpha=True)
    pixels = []
    for y in range(TEXTURE_SIZE):
        for x in range(TEXTURE_SIZE):
            pixels += [0.8, 0.3, 0.05, 1.0] if (x + y) % 4 else [0.5, 0.2, 0.05, 1.0]
    image.pixels = pixels
    image.filepath_raw = os.path.join(outdir, MAKER_TEXTURE_NAME)
    image.file_format = "PNG"
    image.save()
    plate = mesh_object("Plate", bpy.ops.mesh.primitive_cube_add, scale=(2, 2, 0.25))
    plate.data.materials.append(texture_material("Rusty Metal", image))
    camera = link(bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera")))
    camera.location = (0, -8, 6)
    camera.rotation_euler = [math.radians(53), 0, 0]
    # Blender writes a light's colour times its power: 1 W gives white.
    lamp = link(bpy.data.objects.new("Lamp", bpy.data.lights.new("Lamp", "POINT")))
    lamp.data.energy = 1.0
    lamp.location = (2, -3, 5)
    path = os.path.join(outdir, "texture_names.dae")
    result = bpy.ops.wm.collada_export(filepath=path)
    if result != {"FINISHED"}:
        raise RuntimeError("export of texture_names.dae failed: %s" % result)
    print("wrote", path)


FIXTURES = (static_scene, polylist, animated, animated_decomposed, bezier, orthographic, texture_names)


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(argv) < 1:
        raise SystemExit("usage: blender -b --factory-startup --python export_fixtures.py -- OUTDIR [FIXTURE...]")
    outdir = os.path.abspath(argv[0])
    os.makedirs(outdir, exist_ok=True)
    wanted = set(argv[1:])
    for make in FIXTURES:
        if not wanted or make.__name__ in wanted:
            make(outdir)


if __name__ == "__main__":
    try:
        main()
    except Exception:
        import traceback
        traceback.print_exc()
        sys.exit(1)
