// Included ahead of every C++ source of the cross build. The system's GL header stops at OpenGL 1.1;
// the program names the 2.0 and extension types and constants as the Linux header, which carries
// the extension header with it, provides them. The calling-convention macros are defined as the
// system headers define them, so the GL header does not drag the whole window-system header into
// every source.
#pragma once

#ifndef WINAPI
#define WINAPI __stdcall
#endif
#ifndef APIENTRY
#define APIENTRY WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#endif
#ifndef DECLSPEC_IMPORT
#define DECLSPEC_IMPORT __declspec (dllimport)
#endif
#ifndef WINGDIAPI
#define WINGDIAPI DECLSPEC_IMPORT
#endif

#ifdef __cplusplus
#include <GL/gl.h>
#include <GL/glext.h>
#endif
