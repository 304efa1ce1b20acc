# Link rules for the clang (Windows compiler's ABI) module build: lld-link is run directly, so
# nothing adds libraries, start files, manifests or a program database behind the module's back.
# lld-link 14 always writes an import library; it goes beside the objects, never beside the module.
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "")
set(CMAKE_CXX_CREATE_SHARED_MODULE
  "<CMAKE_LINKER> /nologo /dll <LINK_FLAGS> <OBJECTS> /out:<TARGET> /implib:<OBJECT_DIR>/unused.lib <LINK_LIBRARIES>")
# The modules' own options are all there is, whatever the build type.
foreach(config "" _DEBUG _RELEASE _MINSIZEREL _RELWITHDEBINFO)
  set(CMAKE_CXX_FLAGS${config}_INIT "")
  set(CMAKE_RC_FLAGS${config}_INIT "")
endforeach()
