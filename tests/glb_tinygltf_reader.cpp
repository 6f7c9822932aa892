// Loads a GLB with tinygltf, a C++ reader of glTF, and prints what it found:
// a line of counts, then each node's name and its mesh's primitives'
// vertices and triangles, for glb_readers_test.sh to compare with the scene.
//   glb_tinygltf_reader scene.glb
#include <tiny_gltf.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: glb_tinygltf_reader scene.glb\n", stderr);
    return 2;
  }
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error;
  std::string warning;
  if (!loader.LoadBinaryFromFile(&model, &error, &warning, argv[1])) {
    std::fprintf(stderr, "tinygltf cannot load %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!warning.empty()) {
    std::fprintf(stderr, "tinygltf warns: %s\n", warning.c_str());
    return 1;
  }
  std::printf("nodes %zu meshes %zu materials %zu images %zu\n", model.nodes.size(), model.meshes.size(),
              model.materials.size(), model.images.size());
  for (std::size_t n = 1; n < model.nodes.size(); ++n) {
    const tinygltf::Node& node = model.nodes[n];
    std::size_t vertices = 0;
    std::size_t triangles = 0;
    if (node.mesh >= 0) {
      for (const tinygltf::Primitive& primitive : model.meshes[static_cast<std::size_t>(node.mesh)].primitives) {
        vertices = model.accessors[static_cast<std::size_t>(primitive.attributes.at("POSITION"))].count;
        triangles += model.accessors[static_cast<std::size_t>(primitive.indices)].count / 3;
      }
    }
    std::printf("%s\t%zu\t%zu\n", node.name.c_str(), vertices, triangles);
  }
  for (const tinygltf::Image& image : model.images) {
    if (image.width <= 0 || image.height <= 0 || image.image.empty()) {
      std::fprintf(stderr, "tinygltf could not decode image %s\n", image.name.c_str());
      return 1;
    }
  }
  return 0;
}
