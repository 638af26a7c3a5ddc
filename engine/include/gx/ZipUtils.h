#pragma once
// Unpacking of zlib and gzip data and of the engine's GXZ container.

namespace gx {

class ZipUtils {
public:
    // Output is new[]; on failure *out is null and the result 0.
    static int gxInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out);
    static int gxInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int outLengthHint);
    // Output is malloc'ed; -1 on failure (also for truncated or corrupt data).
    static int gxInflateGZipFile(const char* path, unsigned char** out);
    static int gxInflateGXZFile(const char* path, unsigned char** out);

    static void gxSetPvrEncryptionKeyPart(int index, unsigned int value);
    static void gxSetPvrEncryptionKey(unsigned int keyPart1, unsigned int keyPart2, unsigned int keyPart3,
                                      unsigned int keyPart4);

private:
    static int gxInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int* outLength, unsigned int outLengthHint);
    static void gxDecodeEncodedPvr(unsigned int* data, int len);
    static unsigned int gxChecksumPvr(const unsigned int* data, int len);

    static unsigned int s_uEncryptedPvrKeyParts[4];
    static unsigned int s_uEncryptionKey[1024];
    static bool s_bEncryptionKeyIsValid;
};

} // namespace gx
