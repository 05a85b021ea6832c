// The sub-commands of pluvos-tool. Each returns the process exit status:
// 0 on success, 1 when the asset is broken (the fatal report also exits 1),
// 2 for a malformed command line.
#pragma once

int tool_version(int argc, char** argv);
int tool_image(int argc, char** argv);
int tool_ztl(int argc, char** argv);
int tool_midi(int argc, char** argv);
int tool_music(int argc, char** argv);
int tool_dae(int argc, char** argv);
int tool_render(int argc, char** argv);
int tool_stamp_pcm(int argc, char** argv);
int tool_sync_offsets(int argc, char** argv);
