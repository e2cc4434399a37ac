// platterlib: the office computer's volumes, record files, character codes and fields.
extern "C" const char* PlatterlibVersion() { return "1.0"; }
