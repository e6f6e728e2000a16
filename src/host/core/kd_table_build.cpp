// The kd table: each operation at its fixed position. The order is the program interface of
// version 1211; a position is never moved, removed or reused.
#include <string.h>

#include "core/boot.h"
#include "core/engine.h"
#include "core/kd_table.h"
#include "core/resolution.h"
#include "data/extension_calls.h"
#include "data/http.h"
#include "data/mutexes.h"
#include "data/threads.h"
#include "draw/draw.h"
#include "draw/transform.h"
#include "font/font_file.h"
#include "font/text.h"
#include "fs/directories.h"
#include "fs/files.h"
#include "fs/paths.h"
#include "log/print.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "resources/bitmaps.h"
#include "resources/fonts.h"
#include "resources/shaders.h"
#include "resources/sounds.h"

// Fills the two tables of function pointers through which a program calls the engine: the shader
// table first, then the kd table, which ends with a pointer to it. KDI_PreInit clears the kd table
// and has it filled before the program library is loaded, because binding stores the table's
// address in the program's record. Most entries are engine functions stored as they are; OpenFile
// goes through a local wrapper that warns and then opens the file. The empty function here keeps
// two positions callable, so a call through them returns instead of jumping to a null address.
void KDI_DoNothing(...) {}

namespace {

// OpenFile as the table hands it out. The engine may write into res:// (it saves generated fonts
// there), and so may a program; but a program that opens "res://prog.xml" with "w" has emptied
// its own configuration, so developer mode names every such write.
FileHandle* OpenFileFromTable(const char* name, const char* mode) {
  if (g_core.developer_mode && name && mode && strncmp(name, "res://", 6) == 0 && (mode[0] == 'w' || mode[0] == 'a'))
    KD_PrintEx(KD_LOG_WARNING,
               "OpenFile('%s', \"%s\") writes into the game's own files (res://): what the game shipped with is "
               "changed. Write to user:// instead.\n",
               name, mode);
  // The warning never blocks the call: name and mode are passed on unchanged, null pointers
  // included, and the caller gets whatever KD_OpenFile returns.
  return KD_OpenFile(name, mode);
}

}  // namespace

// Entries are assigned by field name, so the order of these lines has no effect on the layout: an
// entry's position comes from where KdTable declares it. The numbers at the line ends count from 0
// and must be kept in step with that declaration. A new operation needs both the field and its
// assignment here, otherwise the entry stays null from the clearing in KDI_PreInit.
void KDI_BuildEngineInterface() {
  KdShaderTable& shaders = g_shader_table;
  shaders.GetShader = KD_GetShader;
  shaders.SelectShader = KD_SelectShader;
  shaders.SetShaderTexture = KD_SetShaderTexture;
  shaders.SetShaderParameter = KD_SetShaderParameter;
  shaders.DrawBitmapShaded = KD_DrawBitmapShaded;

  KdTable& kd = g_kd_table;
  kd.Print = KD_Print;                                   //   0
  kd.PrintEx = KD_PrintEx;
  kd.PrintPopup = KD_PrintPopup;
  kd.Sleep = KD_Sleep;
  kd.GetTime = KD_GetTime;
  kd.GetMutex = KD_GetMutex;                             //   5
  kd.FreeMutex = KD_FreeMutex;
  // Programs lock through a function of their own, KDI_ProgramLockMutex, while unlocking goes to
  // the plain KD_UnlockMutex. Replacing it by a function named like its neighbours would change
  // what programs call.
  kd.LockMutex = KDI_ProgramLockMutex;
  kd.UnlockMutex = KD_UnlockMutex;
  kd.KD_CreateThread = KD_CreateThread;
  kd.GetCurrentThreadId = KD_GetCurrentThreadId;         //  10
  kd.IsMainThread = KD_IsMainThread;
  kd.LockMainLoop = KD_LockMainLoop;
  kd.UnlockMainLoop = KD_UnlockMainLoop;
  kd.GetFont = KD_GetFont;
  kd.LoadFont = KD_LoadFont;                             //  15
  kd.KDI_RecreateFontAtlas = KDI_RecreateFontAtlas;
  kd.ReleaseFont = KD_ReleaseFont;
  kd.SaveFont = KD_SaveFont;
  kd.SetCursor = KD_SetCursor;
  kd.Quit = KD_Quit;                                     //  20
  kd.RequestDisplayChange = KD_RequestDisplayChange;
  kd.ExtensionCall = KD_ExtensionCall;
  kd.GetPath = KD_GetPath;
  kd.GetPathEx = KD_GetPathEx;
  kd.KD_CreateDirectory = KD_CreateDirectory;            //  25
  kd.AddSearchPath = KD_AddSearchPath;
  kd.RemoveSearchPath = KD_RemoveSearchPath;
  kd.GetSearchPath = KD_GetSearchPath;
  kd.GetSearchPathCount = KD_GetSearchPathCount;
  kd.KD_DeleteFile = KD_DeleteFile;                      //  30
  // The wrapper stands here instead of KD_OpenFile, so the developer warning covers opens made
  // through the table; code that calls KD_OpenFile directly does not pass through it.
  kd.OpenFile = OpenFileFromTable;
  kd.CloseFile = KD_CloseFile;
  kd.ReadFileBytes = KD_ReadFileBytes;
  kd.WriteFileBytes = KD_WriteFileBytes;
  kd.FlushFile = KD_FlushFile;                           //  35
  kd.TellFile = KD_TellFile;
  kd.SeekFile = KD_SeekFile;
  kd.ReadFileChar = KD_ReadFileChar;
  kd.SeekFileAlias = KD_SeekFile;                        //  39: the same operation as 37
  kd.TellFileAlias = KD_TellFile;                        //  40: the same operation as 36
  kd.ReadFile = KD_ReadFile;
  kd.WriteFile = KD_WriteFile;
  kd.FindFiles = KD_FindFiles;
  kd.FreeFileList = KD_FreeFileList;
  kd.HttpRequest = KD_HttpRequest;                       //  45
  kd.HttpBufferInit = KD_HttpBufferInit;
  kd.HttpBufferFree = KD_HttpBufferFree;
  kd.GetKey = KD_GetKey;
  kd.SetKey = KD_SetKey;
  kd.GetAxis = KD_GetAxis;                               //  50
  kd.SetAxis = KD_SetAxis;
  kd.GetSound = KD_GetSound;
  kd.LoadSound = KD_LoadSound;
  kd.GetSoundEx = KD_GetSoundEx;
  kd.ReleaseSound = KD_ReleaseSound;                     //  55
  kd.SetSoundCacheMode = KD_SetSoundCacheMode;
  // Several sound entries are served by functions with a number in place of a name. From here to
  // FadeSound that number is the position minus 51: KD_SoundOp9 sits at 60 and KD_SoundOp16 at 67.
  // The rule ends there, since FadeOutSound at 68 takes the Default form of 16 and KD_SoundOp19
  // sits at 71, so go by the assignment and not by the arithmetic.
  kd.SetSoundMasterVolume = KD_SoundOp6;
  kd.KD_PlaySound = KD_PlaySound;
  kd.StopSound = KD_SoundOp8;
  kd.SetSoundVolume = KD_SoundOp9;                       //  60
  kd.SetSoundPan = KD_SoundOp10;
  kd.SetSoundPitch = KD_SoundOp11;
  kd.SetSoundLooping = KD_SoundOp12;
  kd.SetSoundPaused = KD_SoundOp13;
  kd.IsSoundPlaying = KD_SoundOp14;                      //  65
  kd.GetSoundPosition = KD_SoundOp15;
  kd.FadeSound = KD_SoundOp16;
  kd.FadeOutSound = KD_SoundOp16Default;
  kd.PlayMusic = KD_PlayMusic;
  kd.StopMusic = KD_StopMusic;                           //  70
  kd.SetMusicMasterVolume = KD_SoundOp19;
  kd.SetMusicLooping = KD_SetMusicLooping;
  kd.GetPlayingMusic = KD_GetPlayingMusic;
  kd.SlideMusicVolume = KD_SlideMusicVolume;
  kd.PushTransform = KD_PushTransform;                   //  75
  kd.PopTransform = KD_PopTransform;
  kd.GetTransform = KD_GetTransform;
  kd.AddVertexCallback = KD_AddVertexCallback;
  kd.RemoveLastVertexCallback = KD_RemoveLastVertexCallback;
  kd.RemoveVertexCallback = KD_RemoveVertexCallback;     //  80
  kd.ApplyVertexCallbacks = KD_ApplyVertexCallbacks;
  kd.GetBitmap = KD_GetBitmap;
  kd.GetBitmapEx = KD_GetBitmapEx;
  kd.KD_LoadBitmap = KD_LoadBitmap;
  kd.ReleaseBitmap = KD_ReleaseBitmap;                   //  85
  kd.SaveBitmap = KD_SaveBitmap;
  kd.RefreshBitmap = KD_RefreshBitmap;
  kd.SetBitmapCacheMode = KD_SetBitmapCacheMode;
  kd.CreateBitmap = KD_CreateBitmap;
  kd.SetBitmapFrame = KD_SetBitmapFrame;                 //  90
  kd.Clear = KD_Clear;
  kd.SetClipRect = KD_SetClipRect;
  kd.ResetClipRect = KD_ResetClipRect;
  kd.SetRenderTarget = KD_SetRenderTarget;
  kd.SetBlendMode = KD_SetBlendMode;                     //  95
  kd.SetFilterMode = KD_SetFilterMode;
  kd.SetColor = KD_SetColor;
  kd.SetAlpha = KD_SetAlpha;
  kd.SetTextFlags = KD_SetTextFlags;
  kd.SetTextWidth = KD_SetTextWidth;                     // 100
  kd.SetTextTransform = KD_SetTextTransform;
  kd.DrawBitmap = KD_DrawBitmap;
  kd.DrawBitmapRotated = KD_DrawBitmapRotated;
  kd.DrawBitmapBeam = KD_DrawBitmapBeam;
  kd.DrawBitmapPart = KD_DrawBitmapPart;                 // 105
  kd.PrintText = KD_PrintText;
  kd.DrawRect = KD_DrawRect;
  kd.DrawLine = KD_DrawLine;
  kd.DrawBitmapQuad = KD_DrawBitmapQuad;
  kd.Unused110 = KDI_DoNothing;                          // 110
  kd.DrawRawQuad = KD_DrawRawQuad;
  kd.Unused112 = KDI_DoNothing;                          // 112: the same empty operation as 110
  kd.DrawIndexedTriangles = KD_DrawIndexedTriangles;
  kd.MeasureText = KD_MeasureText;
  kd.GetTextWidth = KD_GetTextWidth;                     // 115
  kd.GetTextHeight = KD_GetTextHeight;
  kd.SetPerspective = KD_SetPerspective;
  kd.SetDepth = KD_SetDepth;
  kd.GetDepth = KD_GetDepth;
  kd.ClearDepth = KD_ClearDepth;                         // 120
  kd.SetRenderStateb = KD_SetRenderStateb;
  kd.SetRenderStatef = KD_SetRenderStatef;
  kd.SetRenderStatei = KD_SetRenderStatei;
  // The address is stored, not a copy, so a later change to g_shader_table is seen at once by
  // everyone who reaches it through the kd table.
  kd.shaders = &g_shader_table;                          // 124: data, never called
}
