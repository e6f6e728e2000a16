/*
 * Compile-time proof of the contract layouts. Included by a C and a C++ translation unit, built for both
 * targets by mingw and checked against the other compiler's object convention by check_msvc_layout.sh.
 * The 32-bit offsets are the ones separately built programs and plug-ins rely on; the 64-bit ones are
 * the natural-alignment layout described in the headers.
 */
#ifndef KALDE_TESTS_LAYOUT_ASSERTS_H
#define KALDE_TESTS_LAYOUT_ASSERTS_H

#include <stddef.h>
#include <stdint.h>

#include "kalde/kalde.h"

/* Operands of ## are pasted as written, so this inner macro only receives its arguments after
   KD_LA_CAT has expanded them. Pasting __LINE__ in one step would give the same typedef name to
   each check, and C99 rejects a repeated typedef. */
#define KD_LA_CAT2(a, b) a##b
#define KD_LA_CAT(a, b) KD_LA_CAT2(a, b)
#ifdef __cplusplus
/* The text of the condition doubles as the message, so a failed build names the type, the member
   and the expected number. */
#define KD_LAYOUT(cond) static_assert(cond, #cond)
#else
/* C99 has no static_assert: a negative array size stops the build. */
#define KD_LAYOUT(cond) typedef char KD_LA_CAT(kd_layout_assert_line_, __LINE__)[(cond) ? 1 : -1]
#endif
/* The member may be a nested designator, such as release_queue.count or args[0]. The brackets
   around the value keep an expression such as an index times a pointer size whole. */
#define KD_OFFSET(type, member, value) KD_LAYOUT(offsetof(type, member) == (value))
#define KD_SIZE(type, value) KD_LAYOUT(sizeof(type) == (value))

/* Same on every target. */
KD_SIZE(kd_bool, 1);
/* Six 4-byte values without padding: 6 * 4 = 24. Code that fills a vertex by position, as the
   drawing benchmark does with x, y, z, colour, u and v, depends on this order. */
KD_SIZE(RenderVertex, 24);
KD_OFFSET(RenderVertex, z, 8);
KD_OFFSET(RenderVertex, color, 12);
KD_OFFSET(RenderVertex, v, 20);
KD_SIZE(ScreenInfo, 24);
KD_OFFSET(ScreenInfo, native_orientation, 12);
KD_OFFSET(ScreenInfo, desktop_height, 20);
/* The last member, reserved, starts at 28 and fills the event up to 32. The code and wheel fields
   have two bytes each, which puts prev_x on a 4-byte boundary at 20. */
KD_SIZE(ProgramInputEvent, 32);
KD_OFFSET(ProgramInputEvent, index, 4);
KD_OFFSET(ProgramInputEvent, x, 8);
KD_OFFSET(ProgramInputEvent, y, 12);
KD_OFFSET(ProgramInputEvent, code, 16);
KD_OFFSET(ProgramInputEvent, wheel, 18);
KD_OFFSET(ProgramInputEvent, prev_x, 20);
KD_OFFSET(ProgramInputEvent, prev_y, 24);
KD_OFFSET(ProgramInputEvent, reserved, 28);
KD_OFFSET(ProgramResizeEvent, width, 4);
KD_OFFSET(ProgramResizeEvent, height, 6);
KD_OFFSET(ProgramResizeEvent, maximised, 8);
KD_OFFSET(ProgramEvent, type, 0);
/* The operand of sizeof is not evaluated, so the null pointer is never followed. Equal sizes mean
   that raw covers the whole event on both targets, 32 bytes on one and 40 on the other; a larger
   event type needs a larger raw. */
KD_LAYOUT(sizeof(((ProgramEvent*)0)->raw) == sizeof(ProgramEvent));
/* These members come before the first pointer in the struct, so their offsets do not depend on
   pointer width. The later ones are checked per target below. */
KD_OFFSET(ProgramParameters, width, 0);
KD_OFFSET(ProgramParameters, height, 4);
KD_OFFSET(ProgramParameters, windowed, 8);
KD_OFFSET(ProgramParameters, no_sound, 9);
KD_OFFSET(ProgramParameters, single_instance, 10);
KD_OFFSET(ProgramParameters, multi_input, 11);
KD_OFFSET(ProgramParameters, frame_interval, 12);
KD_OFFSET(ProgramParameters, console_visible, 16);
KD_OFFSET(ProgramParameters, renderer_initialised, 17);
KD_OFFSET(ProgramParameters, developer_mode, 18);
/* The distances give the room for each text field: 32 bytes for id (4 to 36), 128 for title (36 to
   164) and 16 for version (164 to 180). */
KD_OFFSET(ProgramInterface, interface_version, 0);
KD_OFFSET(ProgramInterface, id, 4);
KD_OFFSET(ProgramInterface, title, 36);
KD_OFFSET(ProgramInterface, version, 164);
KD_OFFSET(ProgramInterface, developer_name, 180);
KD_OFFSET(BitmapHardwareData, ready, 0);
KD_OFFSET(BitmapHardwareData, u0, 4);
KD_OFFSET(BitmapHardwareData, v0, 8);
KD_OFFSET(BitmapHardwareData, u1, 12);
KD_OFFSET(BitmapHardwareData, v1, 16);
KD_OFFSET(BitmapHardwareData, texture_width, 20);
KD_OFFSET(BitmapHardwareData, texture_height, 24);
KD_OFFSET(KdTable, Print, 0);
KD_OFFSET(Bitmap, name, 0);
KD_OFFSET(Sound, name, 0);
KD_OFFSET(Font, name, 0);
KD_OFFSET(Shader, name, 0);
KD_LAYOUT(KD_INTERFACE_VERSION == 1211);
/* Indexes run from 0 to 124. Adding an operation means changing this count as well as the literal
   table sizes for both targets. */
KD_LAYOUT(KD_TABLE_ENTRY_COUNT == 125);

/* The kd table is an array of pointer-sized entries in operation order. */
KD_SIZE(KdTable, KD_TABLE_ENTRY_COUNT * sizeof(void*));
KD_SIZE(KdShaderTable, KD_SHADER_TABLE_ENTRY_COUNT * sizeof(void*));
/* Scaling by the pointer size lets one list serve both targets: Sleep, index 3, is at byte 12 with
   4-byte pointers and at byte 24 with 8-byte ones. An entry inserted or removed moves those behind
   it, so the next name listed stops the build. */
#define KD_ENTRY(member, index) KD_OFFSET(KdTable, member, (index) * sizeof(void*))
KD_ENTRY(PrintPopup, 2);
KD_ENTRY(Sleep, 3);
KD_ENTRY(KD_CreateThread, 9);
KD_ENTRY(GetCurrentThreadId, 10);
KD_ENTRY(GetFont, 14);
KD_ENTRY(SaveFont, 18);
KD_ENTRY(SetCursor, 19);
KD_ENTRY(Quit, 20);
KD_ENTRY(RequestDisplayChange, 21);
KD_ENTRY(ExtensionCall, 22);
KD_ENTRY(GetPath, 23);
/* The Windows headers define CreateDirectory, DeleteFile, LoadBitmap and PlaySound as macros for
   names ending in A or W. With the KD_ prefix the member keeps one name whether those headers are
   included before or after the contract. */
KD_ENTRY(KD_CreateDirectory, 25);
KD_ENTRY(KD_DeleteFile, 30);
KD_ENTRY(OpenFile, 31);
KD_ENTRY(TellFile, 36);
KD_ENTRY(SeekFile, 37);
KD_ENTRY(ReadFileChar, 38);
/* The aliases hold slots of their own, in the opposite order to TellFile (36) and SeekFile (37).
   Dropping them would move ReadFile from 41 to 39. */
KD_ENTRY(SeekFileAlias, 39);
KD_ENTRY(TellFileAlias, 40);
KD_ENTRY(ReadFile, 41);
KD_ENTRY(FreeFileList, 44);
KD_ENTRY(HttpRequest, 45);
KD_ENTRY(HttpBufferFree, 47);
KD_ENTRY(GetKey, 48);
KD_ENTRY(SetAxis, 51);
KD_ENTRY(GetSound, 52);
KD_ENTRY(SetSoundCacheMode, 56);
KD_ENTRY(SetSoundMasterVolume, 57);
KD_ENTRY(KD_PlaySound, 58);
KD_ENTRY(StopSound, 59);
KD_ENTRY(SetSoundVolume, 60);
KD_ENTRY(SetSoundPan, 61);
KD_ENTRY(SetSoundPitch, 62);
KD_ENTRY(SetSoundLooping, 63);
KD_ENTRY(SetSoundPaused, 64);
KD_ENTRY(IsSoundPlaying, 65);
KD_ENTRY(GetSoundPosition, 66);
KD_ENTRY(FadeSound, 67);
KD_ENTRY(FadeOutSound, 68);
KD_ENTRY(PlayMusic, 69);
KD_ENTRY(SetMusicMasterVolume, 71);
KD_ENTRY(SetMusicLooping, 72);
KD_ENTRY(SlideMusicVolume, 74);
KD_ENTRY(PushTransform, 75);
KD_ENTRY(ApplyVertexCallbacks, 81);
KD_ENTRY(GetBitmap, 82);
KD_ENTRY(KD_LoadBitmap, 84);
KD_ENTRY(CreateBitmap, 89);
KD_ENTRY(SetBitmapFrame, 90);
KD_ENTRY(Clear, 91);
KD_ENTRY(SetBlendMode, 95);
KD_ENTRY(SetFilterMode, 96);
KD_ENTRY(SetColor, 97);
KD_ENTRY(SetTextTransform, 101);
KD_ENTRY(DrawBitmap, 102);
KD_ENTRY(PrintText, 106);
KD_ENTRY(DrawBitmapQuad, 109);
/* A placeholder still occupies its slot. Without this one and Unused112, DrawIndexedTriangles
   would slide from 113 to 111 and callers built against the old table would reach the wrong entry. */
KD_ENTRY(Unused110, 110);
KD_ENTRY(DrawRawQuad, 111);
KD_ENTRY(Unused112, 112);
KD_ENTRY(DrawIndexedTriangles, 113);
KD_ENTRY(GetTextHeight, 116);
KD_ENTRY(SetPerspective, 117);
KD_ENTRY(GetDepth, 119);
KD_ENTRY(SetRenderStatei, 123);
/* The last entry, a single pointer wide: 124 * 4 = 496, and four more bytes end the table at 500. */
KD_ENTRY(shaders, 124);
KD_OFFSET(KdShaderTable, DrawBitmapShaded, 4 * sizeof(void*));

#if UINTPTR_MAX == 0xFFFFFFFFu
/* ---- 32-bit: the fixed contract ------------------------------------------------------------ */
KD_SIZE(ProgramParameters, 104);
/* developer_mode is the byte at 18, so the pointer goes to the next multiple of 4, which is 20. */
KD_OFFSET(ProgramParameters, command_line, 20);
KD_OFFSET(ProgramParameters, locale, 24);
KD_OFFSET(ProgramParameters, quit_requested, 28);
KD_OFFSET(ProgramParameters, reference_counting, 29);
KD_OFFSET(ProgramParameters, reference_width, 32);
KD_OFFSET(ProgramParameters, reference_height, 36);
KD_OFFSET(ProgramParameters, reserved_40, 40);

/* The parameters are held by value: 248 + 104 = 352, where OnInit starts, and five 4-byte
   callbacks end at 372. Any growth of ProgramParameters therefore moves the callbacks. */
KD_SIZE(ProgramInterface, 372);
KD_OFFSET(ProgramInterface, kd, 244);
KD_OFFSET(ProgramInterface, parameters, 248);
KD_OFFSET(ProgramInterface, OnInit, 352);
KD_OFFSET(ProgramInterface, OnExit, 356);
KD_OFFSET(ProgramInterface, OnUpdate, 360);
KD_OFFSET(ProgramInterface, OnDraw, 364);
KD_OFFSET(ProgramInterface, OnEvent, 368);

KD_SIZE(ProgramEvent, 32);
KD_OFFSET(ProgramPointerEvent, args[0], 4);
KD_OFFSET(ProgramPointerEvent, args[1], 8);
KD_OFFSET(ProgramPointerEvent, args[2], 12);
KD_OFFSET(ProgramPointerEvent, args[3], 16);

KD_SIZE(KdTable, 500);

KD_SIZE(BitmapHardwareData, 60);
KD_OFFSET(BitmapHardwareData, texture, 28);
KD_OFFSET(BitmapHardwareData, private_words, 32);

KD_SIZE(Bitmap, 156);
KD_OFFSET(Bitmap, ref_count, 6);
KD_OFFSET(Bitmap, cache_mode, 8);
KD_OFFSET(Bitmap, lock, 12);
KD_OFFSET(Bitmap, file_name, 20);
KD_OFFSET(Bitmap, width, 24);
KD_OFFSET(Bitmap, height, 28);
KD_OFFSET(Bitmap, pixels, 32);
KD_OFFSET(Bitmap, source_width, 36);
KD_OFFSET(Bitmap, source_height, 40);
KD_OFFSET(Bitmap, flags, 48);
KD_OFFSET(Bitmap, load_state, 50);
KD_OFFSET(Bitmap, pack_mode, 52);
KD_OFFSET(Bitmap, same_as, 56);
KD_OFFSET(Bitmap, frames, 60);
KD_OFFSET(Bitmap, frame_count, 64);
KD_OFFSET(Bitmap, atlas, 68);
KD_OFFSET(Bitmap, frame_number, 72);
KD_OFFSET(Bitmap, frame_rate, 76);
KD_OFFSET(Bitmap, hw, 96);
/* The 60 bytes left equal the size of BitmapHardwareData, so hw is the last member and nothing
   follows it. */
KD_LAYOUT(sizeof(Bitmap) - offsetof(Bitmap, hw) == 60);

KD_SIZE(Sound, 84);
KD_OFFSET(Sound, ref_count, 6);
KD_OFFSET(Sound, cache_mode, 8);
KD_OFFSET(Sound, file_name, 20);
KD_OFFSET(Sound, flags, 24);
/* The number in each of these names is its byte offset in the 32-bit layout. */
KD_OFFSET(Sound, imp_value_36, 36);
KD_OFFSET(Sound, imp_value_40, 40);
KD_OFFSET(Sound, imp_value_44, 44);
KD_OFFSET(Sound, imp_value_48, 48);
KD_OFFSET(Sound, imp_value_52, 52);
KD_OFFSET(Sound, last_start, 56);
KD_OFFSET(Sound, memory_size, 76);
KD_OFFSET(Sound, imp_data, 80);

KD_SIZE(Font, 216);
KD_OFFSET(Font, ref_count, 6);
KD_OFFSET(Font, cache_mode, 8);
KD_OFFSET(Font, flags, 9);
KD_OFFSET(Font, utf8, 10);
KD_OFFSET(Font, baseline, 12);
KD_OFFSET(Font, height, 16);
KD_OFFSET(Font, line_height, 20);
KD_OFFSET(Font, glyphs, 24);
KD_OFFSET(Font, glyph_count, 28);
KD_OFFSET(Font, scale, 32);
/* The atlas is a whole Bitmap, not a pointer: 60 + 156 = 216. Glyph does the same with 16 + 156 =
   172, so a change to Bitmap changes both sizes. */
KD_OFFSET(Font, atlas, 60);
KD_SIZE(Glyph, 172);
KD_OFFSET(Glyph, advance, 8);
KD_OFFSET(Glyph, kern, 12);
KD_OFFSET(Glyph, bitmap, 16);

KD_SIZE(Shader, 108);
KD_OFFSET(Shader, registered, 4);
KD_OFFSET(Shader, type, 6);
KD_OFFSET(Shader, constants_applied, 8);
KD_OFFSET(Shader, parameters, 12);

KD_SIZE(FileHandle, 12);
KD_OFFSET(FileHandle, size, 4);
KD_SIZE(HttpBuffer, 16);
KD_OFFSET(HttpBuffer, length, 8);
KD_OFFSET(HttpBuffer, expected, 12);
KD_SIZE(KdArray, 16);

KD_SIZE(EngineCore, 172104);
KD_OFFSET(EngineCore, kd, 0x00);
KD_OFFSET(EngineCore, program, 0x04);
KD_OFFSET(EngineCore, screen, 0x08);
KD_OFFSET(EngineCore, program_initialised, 0x0C);
KD_OFFSET(EngineCore, developer_mode, 0x10);
KD_OFFSET(EngineCore, logging, 0x11);
KD_OFFSET(EngineCore, logging_verbose_level, 0x14);
KD_OFFSET(EngineCore, console, 0x18);
KD_OFFSET(EngineCore, console_toggle_key, 0x1C);
KD_OFFSET(EngineCore, display_width, 0x20);
KD_OFFSET(EngineCore, display_height, 0x24);
KD_OFFSET(EngineCore, console_option, 0x28);
KD_OFFSET(EngineCore, parameter_override, 0x29);
KD_OFFSET(EngineCore, autoscale, 0x2A);
KD_OFFSET(EngineCore, endianness, 0x2C);
KD_OFFSET(EngineCore, locale, 0x30);
KD_OFFSET(EngineCore, packages, 0x34);
KD_OFFSET(EngineCore, addon_packages, 0x38);
KD_OFFSET(EngineCore, sfx_package, 0x3C);
KD_OFFSET(EngineCore, music_package, 0x40);
KD_OFFSET(EngineCore, developer_packages, 0x44);
/* From here to quit is 0xB0 - 0x48 = 104 bytes, the size of ProgramParameters. */
KD_OFFSET(EngineCore, requested, 0x48);
KD_OFFSET(EngineCore, quit, 0xB0);
KD_OFFSET(EngineCore, reinit_requested, 0xB1);
KD_OFFSET(EngineCore, external_window, 0xB2);
KD_OFFSET(EngineCore, fallback_program, 0xB3);
KD_OFFSET(EngineCore, orientation_mode, 0xB4);
KD_OFFSET(EngineCore, current_orientation, 0xB8);
KD_OFFSET(EngineCore, screen_rotation, 0xBC);
KD_OFFSET(EngineCore, target_orientation, 0xC0);
KD_OFFSET(EngineCore, orientation_timer, 0xC4);
KD_OFFSET(EngineCore, orientation_duration, 0xC8);
KD_OFFSET(EngineCore, default_cache_mode, 0xCC);
KD_OFFSET(EngineCore, default_pack_mode, 0xCE);
KD_OFFSET(EngineCore, renderer_started, 0xD0);
KD_OFFSET(EngineCore, raw_mouse_input, 0xD1);
KD_OFFSET(EngineCore, window_active, 0xD2);
KD_OFFSET(EngineCore, ready, 0xD3);
KD_OFFSET(EngineCore, supported_resolutions, 0xD4);
KD_OFFSET(EngineCore, forced_variant, 0xD8);
KD_OFFSET(EngineCore, force_resolution, 0xDC);
KD_OFFSET(EngineCore, forced_width, 0xE0);
KD_OFFSET(EngineCore, forced_height, 0xE4);
KD_OFFSET(EngineCore, allow_all_resolutions, 0xE8);
KD_OFFSET(EngineCore, variant_id, 0xEC);
KD_OFFSET(EngineCore, features, 0xF0);
KD_OFFSET(EngineCore, variant_features, 0xF4);
KD_OFFSET(EngineCore, queue_input_events, 0xF8);
KD_OFFSET(EngineCore, soundimp_library, 0xFC);
KD_OFFSET(EngineCore, music_playing, 0x100);
KD_OFFSET(EngineCore, rendimp_library, 0x104);
/* This array and inputimps each span 32 bytes, room for eight 4-byte pointers. */
KD_OFFSET(EngineCore, inputimp_libraries, 0x108);
KD_OFFSET(EngineCore, inputimps, 0x128);
KD_OFFSET(EngineCore, inputimp_count, 0x148);
KD_OFFSET(EngineCore, soundimp, 0x14C);
KD_OFFSET(EngineCore, rendimp, 0x150);
KD_OFFSET(EngineCore, current_shader, 0x154);
KD_OFFSET(EngineCore, render_target, 0x178);
KD_OFFSET(EngineCore, program_mutexes, 0x17C);
KD_OFFSET(EngineCore, named_mutexes, 0x18C);
KD_OFFSET(EngineCore, renderer_ready, 0x1C4);
KD_OFFSET(EngineCore, show_fps, 0x1C5);
KD_OFFSET(EngineCore, event_queue, 0x1C8);
KD_OFFSET(EngineCore, autoscale_offset_x, 0x1D8);
/* The records lie in the core by value. 0x1D6F0 - 0x2F0 is 119808 bytes, or 768 bitmaps of 156. In
   the same way there is room for 256 sounds, 32 fonts and 32 shaders, so resizing one of those
   records moves everything behind its array. */
KD_OFFSET(EngineCore, bitmaps, 0x2F0);
KD_OFFSET(EngineCore, bitmap_count, 0x1D6F0);
KD_OFFSET(EngineCore, sounds, 0x1D6F4);
KD_OFFSET(EngineCore, sound_count, 0x22AF4);
KD_OFFSET(EngineCore, fonts, 0x22AF8);
KD_OFFSET(EngineCore, font_count, 0x245F8);
KD_OFFSET(EngineCore, shaders, 0x245FC);
KD_OFFSET(EngineCore, shader_count, 0x2537C);
KD_OFFSET(EngineCore, cursors, 0x25380);
KD_OFFSET(EngineCore, hide_cursor, 0x25504);
KD_OFFSET(EngineCore, developer_folder, 0x25505);
KD_OFFSET(EngineCore, program_folder, 0x25525);
KD_OFFSET(EngineCore, search_paths, 0x25548);
KD_OFFSET(EngineCore, pak_folder, 0x25558);
KD_OFFSET(EngineCore, open_file_count, 0x2555C);
KD_OFFSET(EngineCore, blend_mode, 0x25560);
KD_OFFSET(EngineCore, filter_mode, 0x25564);
KD_OFFSET(EngineCore, color_red, 0x25568);
KD_OFFSET(EngineCore, color_green, 0x2556C);
KD_OFFSET(EngineCore, color_blue, 0x25570);
KD_OFFSET(EngineCore, alpha, 0x25574);
KD_OFFSET(EngineCore, color_word, 0x25578);
KD_OFFSET(EngineCore, pixel_order, 0x2557C);
KD_OFFSET(EngineCore, transforms, 0x25580);
KD_OFFSET(EngineCore, transform_top, 0x25D80);
KD_OFFSET(EngineCore, reference_counting, 0x25D84);
KD_OFFSET(EngineCore, stereo, 0x25D85);
KD_OFFSET(EngineCore, eye, 0x25D88);
KD_OFFSET(EngineCore, vertex_callbacks, 0x25D8C);
KD_OFFSET(EngineCore, callback_top, 0x25E0C);
KD_OFFSET(EngineCore, callback_start, 0x25E10);
KD_OFFSET(EngineCore, perspective_near, 0x25E14);
KD_OFFSET(EngineCore, eye_depth, 0x25E18);
KD_OFFSET(EngineCore, perspective_far, 0x25E1C);
KD_OFFSET(EngineCore, depth, 0x25E20);
/* quad and program_quad take 96 bytes each, four vertices of 24. */
KD_OFFSET(EngineCore, quad, 0x25E24);
KD_OFFSET(EngineCore, program_quad, 0x25E84);
KD_OFFSET(EngineCore, release_queue, 0x25EE4);
/* The count lies 4 bytes and the capacity 8 bytes into the queue. The next queue starts 16 bytes
   after this one, which matches the size of KdArray. */
KD_OFFSET(EngineCore, release_queue.count, 0x25EE8);
KD_OFFSET(EngineCore, release_queue.capacity, 0x25EEC);
KD_OFFSET(EngineCore, upload_queue, 0x25EF4);
KD_OFFSET(EngineCore, font_upload_queue, 0x25F04);
KD_OFFSET(EngineCore, text_flags, 0x25F14);
KD_OFFSET(EngineCore, start_time, 0x25F3C);
KD_OFFSET(EngineCore, main_thread, 0x25F40);
KD_OFFSET(EngineCore, keys, 0x25F44);
KD_OFFSET(EngineCore, axes, 0x27F44);
KD_OFFSET(EngineCore, window, 0x2A044);

#else
/* ---- 64-bit: natural alignment, pointers widened --------------------------------------------- */
KD_LAYOUT(sizeof(void*) == 8);
KD_SIZE(ProgramParameters, 120);
/* The byte at 18 is now followed by padding up to 24, because an 8-byte pointer needs a multiple
   of 8. */
KD_OFFSET(ProgramParameters, command_line, 24);
KD_OFFSET(ProgramParameters, locale, 32);
KD_OFFSET(ProgramParameters, quit_requested, 40);
KD_OFFSET(ProgramParameters, reference_width, 44);
KD_OFFSET(ProgramParameters, reserved_40, 52);

/* kd moves from 244 to 248 for alignment. Then 256 + 120 = 376 gives OnInit, and five 8-byte
   callbacks end at 416. */
KD_SIZE(ProgramInterface, 416);
KD_OFFSET(ProgramInterface, kd, 248);
KD_OFFSET(ProgramInterface, parameters, 256);
KD_OFFSET(ProgramInterface, OnInit, 376);
KD_OFFSET(ProgramInterface, OnEvent, 408);

/* Here the pointer event sets the size: type is padded to 8 bytes and four 8-byte arguments end at
   40, past the 32 bytes of an input event. */
KD_SIZE(ProgramEvent, 40);
KD_OFFSET(ProgramPointerEvent, args[0], 8);
KD_OFFSET(ProgramPointerEvent, args[3], 32);

KD_SIZE(KdTable, 1000);
KD_SIZE(BitmapHardwareData, 72);
KD_OFFSET(BitmapHardwareData, texture, 32);
KD_OFFSET(BitmapHardwareData, private_words, 40);
KD_SIZE(Bitmap, 208);
KD_OFFSET(Bitmap, hw, 136);
KD_SIZE(Sound, 96);
KD_OFFSET(Sound, imp_data, 88);
KD_SIZE(Glyph, 232);
KD_SIZE(Font, 280);
KD_OFFSET(Font, atlas, 72);
/* Four bytes more than the 32-bit size, which is what widening the name pointer adds. */
KD_SIZE(Shader, 112);
KD_SIZE(FileHandle, 24);
KD_SIZE(HttpBuffer, 24);
KD_SIZE(KdArray, 24);

KD_SIZE(EngineCore, 217976);
KD_OFFSET(EngineCore, requested, 0x70);
KD_OFFSET(EngineCore, renderer_started, 0x108);
KD_OFFSET(EngineCore, rendimp, 0x1F8);
KD_OFFSET(EngineCore, current_shader, 0x200);
KD_OFFSET(EngineCore, render_target, 0x228);
KD_OFFSET(EngineCore, bitmaps, 0x3E8);
/* 768 bitmaps of 208 bytes end at 0x273E8. The count follows there, and padding brings the sounds
   to the next multiple of 8, 0x273F0. */
KD_OFFSET(EngineCore, sounds, 0x273F0);
KD_OFFSET(EngineCore, fonts, 0x2D3F8);
KD_OFFSET(EngineCore, shaders, 0x2F700);
KD_OFFSET(EngineCore, blend_mode, 0x307F4);
KD_OFFSET(EngineCore, color_word, 0x3080C);
/* keys and axes span 0x2000 and 0x2100 bytes on both targets; only their starting offsets differ. */
KD_OFFSET(EngineCore, keys, 0x31270);
KD_OFFSET(EngineCore, axes, 0x33270);
/* The last member: 0x35370 plus an 8-byte pointer is 217976, the full size of the core. */
KD_OFFSET(EngineCore, window, 0x35370);
#endif

#endif
