// macro_roundtrip_win list | write MACROS RESULTS | direct RESULTS: one table of jobs, each
// as a conversion page fills the blocks. `write` writes each job through the macro writer as
// MACROS\NAME.mcr (its PC file in RESULTS); `direct` runs each job's blocks through the
// engine's ConvertDLL (UtilityDLL for a utility) with its PC file in RESULTS; `list` prints
// the names in table order, with the result file of each. The script beside it runs the
// macros by ZelkMCR over one copy of the media and `direct` over another, and compares.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/shell/screens/macrowriter.h"
#include "app/shell/screens/tests/macrojob.h"
#include "common/pathutil.h"
#include "engine/core/xfm.h"

namespace {

struct Job : macrotest::JobBlocks {
  using JobBlocks::JobBlocks;
  std::string results;  // folder of the PC files, ending in '\'
};

using Fill = void (*)(Job&);
struct Case {
  const char* name;
  const char* file;  // the PC file the job writes, in the results folder
  Fill fill;
};

void Text(char* field, size_t size, const std::string& v) {
  std::memset(field, 0, size);
  std::memcpy(field, v.data(), v.size() < size ? v.size() : size - 1);
}
#define SET(field, v) Text(field, sizeof(field), v)

void Out(Job& j, const char* file) { SET(j.prm.MF, j.results + file); }

// One office file of the sample diskette (drive A) or of PTOS volume 0, chosen on the page.
// The file list of the page: `names`, each chosen but the one at `skipped` (-1: none).
void FileList(Job& j, std::initializer_list<const char*> names, int skipped = -1) {
  int i = 0;
  for (const char* n : names) {
    std::memset(j.fil.name[i], ' ', 17);
    std::memcpy(j.fil.name[i], n, std::strlen(n));
    j.fil.sel[i] = i == skipped ? '0' : '1';
    ++i;
  }
  j.fil.count = i;
  j.fil.selCount = skipped >= 0 && skipped < i ? i - 1 : i;
  if (j.fil.selCount > 1) j.prm.multiFile = 1;
}
// Drive A or PTOS volume 0, and the name typed for it.
void Medium(Job& j, bool ptos, const char* name) {
  if (ptos) {
    j.opt.PTOS_HDD = '1';
    j.opt.HDD_NO = 0x0080;
    j.prm.ID = NameToDevNo("HDD0");
  } else {
    j.prm.ID = NameToDevNo("FDD0");
  }
  SET(j.prm.IF, std::string(name));
  FileList(j, {name});
}
void Office(Job& j, bool ptos, const char* name, int16_t rec, int16_t blk, const char* fld) {
  Medium(j, ptos, name);
  j.prm.IR = rec;
  j.prm.IB = blk;
  j.prm.KC = 5;  // JEF(12P)
  if (fld) SET(j.prm.FF, std::string("C:\\VelmoraSamples\\macros\\") + fld);
}
// The LANFILE data of PTOS volume 0 (drive 3) named on the page.
void Lanfile(Job& j, const char* name) {
  j.opt.PTOS_HDD = '1';
  j.opt.HDD_NO = 0x0080;
  j.prm.FD = j.prm.PD = 3;
  SET(j.prm.DN, std::string(name));
  std::memset(j.lf.ent[0].name, ' ', 8);
  std::memcpy(j.lf.ent[0].name, name, std::strlen(name));
  j.lf.ent[0].selected = 1;
  j.lf.count = j.lf.selCount = 1;
  j.prm.KC = 5;
}
// The records of PTOS CUSTMAST as communication data in a PC file (the script writes it).
void Comm(Job& j) {
  j.opt.IBMFLG = '1';
  SET(j.prm.MIF, std::string("C:\\VelmoraSamples\\macros\\custmast.dat"));
  j.prm.MIR = 120;
  j.prm.MIB = 1200;
  j.prm.KC = 5;
  SET(j.prm.FF, std::string("C:\\VelmoraSamples\\macros\\hd-custmast.fld"));
}
void FdCust(Job& j) { Office(j, false, "CUSTMAST", 80, 240, "fd-custmast.fld"); }
// A SUL library (SF) member (SM) or a BASIC member (BF) of the library diskette in drive C.
void SulMember(Job& j, const char* library, const char* member) {
  j.prm.ID = NameToDevNo("FDD2");
  SET(j.prm.SF, std::string(library));
  SET(j.prm.SM, std::string(member));
}
void BasMember(Job& j, const char* member) {
  j.prm.ID = NameToDevNo("FDD2");
  SET(j.prm.BF, std::string(member));
}
// A LANPLAN sheet of the sample diskette (drive A) or of PTOS volume 0 typed on the page, with
// the cells of the start dialog (its preset, or what the user typed over it).
void Plan(Job& j, bool ptos, const char* name, const char* first, const char* last) {
  Medium(j, ptos, name);
  SET(j.prm.SH, std::string(first));
  SET(j.prm.SO, std::string(last));
}
void HdCust(Job& j) { Office(j, true, "CUSTMAST", 120, 1200, "hd-custmast.fld"); }

const Case kCases[] = {
    {"fd-csv", "fd-csv.csv", [](Job& j) { j.prm.PG = 0x81100005u; FdCust(j); Out(j, "fd-csv.csv"); }},
    {"hd-csv-quoted", "hd-csv-quoted.csv", [](Job& j) {
       j.prm.PG = 0x81100005u;
       HdCust(j);
       j.prm.DQ = 2;
       j.prm.SV = 2;
       Out(j, "hd-csv-quoted.csv");
     }},
    {"hd-range-csv", "hd-range-csv.csv", [](Job& j) {
       j.prm.PG = 0x81100005u;
       HdCust(j);
       j.prm.SR = 3;
       j.prm.ER = 7;
       Out(j, "hd-range-csv.csv");
     }},
    // The same file again, added to its end.
    {"fd-csv-append", "fd-csv.csv", [](Job& j) {
       j.prm.PG = 0x81100005u;
       FdCust(j);
       j.prm.DM = 3;
       Out(j, "fd-csv.csv");
     }},
    {"hd-dbf", "hd-dbf.dbf", [](Job& j) { j.prm.PG = 0x81100004u; HdCust(j); Out(j, "hd-dbf.dbf"); }},
    {"fd-wk1", "fd-wk1.wk1", [](Job& j) {
       j.prm.PG = 0x81100001u;
       FdCust(j);
       j.prm.WJ = 2;
       Out(j, "fd-wk1.wk1");
     }},
    {"fd-xls", "fd-xls.xls", [](Job& j) { j.prm.PG = 0x81100002u; FdCust(j); Out(j, "fd-xls.xls"); }},
    {"hd-mdb", "hd-mdb.mdb", [](Job& j) {
       j.prm.PG = 0x81100003u;
       HdCust(j);
       SET(j.prm.TBL, std::string("CUSTMAST"));
       j.prm.AV = 9;  // 2000
       Out(j, "hd-mdb.mdb");
     }},
    {"hd-sdf", "hd-sdf.sdf", [](Job& j) { j.prm.PG = 0x81100006u; HdCust(j); Out(j, "hd-sdf.sdf"); }},
    {"hd-cobol", "hd-cobol.dat", [](Job& j) {
       j.prm.PG = 0x81100007u;
       HdCust(j);
       j.prm.MR = 120;
       Out(j, "hd-cobol.dat");
     }},
    {"fd-text", "fd-text.txt", [](Job& j) { j.prm.PG = 0x81100008u; FdCust(j); Out(j, "fd-text.txt"); }},
    // Options away from their defaults: the end mark, a year-2000 window.
    {"fd-csv-options", "fd-csv-options.csv", [](Job& j) {
       j.prm.PG = 0x81100005u;
       FdCust(j);
       j.opt.EOFWRT = '1';
       j.opt.AD2000 = 1;
       j.opt.ADYY = 30;
       Out(j, "fd-csv-options.csv");
     }},
    // The diskette read as EBCDIC (not judged) and the other diskette switches on.
    {"fd-text-diskette-options", "fd-text-diskette-options.txt", [](Job& j) {
       j.prm.PG = 0x81100008u;
       FdCust(j);
       j.opt.DCOD = '0';
       j.opt.DKCHG = '1';
       j.opt.TRKFLG = '1';
       j.opt.CLDFLG = '1';
       j.opt.ITYPE = '1';
       Out(j, "fd-text-diskette-options.txt");
     }},
    // The LANFILE data SALES of PTOS volume 0.
    {"lf-csv", "lf-csv.csv", [](Job& j) {
       j.prm.PG = 0x82100005u;
       Lanfile(j, "SALES");
       Out(j, "lf-csv.csv");
     }},
    // Communication data: the records of PTOS CUSTMAST in a PC file (the script writes it).
    {"comm-csv", "comm-csv.csv", [](Job& j) {
       j.prm.PG = 0x81100005u;
       j.opt.IBMFLG = '1';
       SET(j.prm.MIF, std::string("C:\\VelmoraSamples\\macros\\custmast.dat"));
       j.prm.MIR = 120;
       j.prm.MIB = 1200;
       j.prm.KC = 5;
       SET(j.prm.FF, std::string("C:\\VelmoraSamples\\macros\\hd-custmast.fld"));
       Out(j, "comm-csv.csv");
     }},
    {"lf-xls", "lf-xls.xls", [](Job& j) { j.prm.PG = 0x82100002u; Lanfile(j, "SALES"); Out(j, "lf-xls.xls"); }},
    {"lf-dbf", "lf-dbf.dbf", [](Job& j) { j.prm.PG = 0x82100004u; Lanfile(j, "SALES"); Out(j, "lf-dbf.dbf"); }},
    {"comm-xls", "comm-xls.xls", [](Job& j) {
       j.prm.PG = 0x81100002u;
       j.opt.IBMFLG = '1';
       SET(j.prm.MIF, std::string("C:\\VelmoraSamples\\macros\\custmast.dat"));
       j.prm.MIR = 120;
       j.prm.MIB = 1200;
       j.prm.KC = 5;
       SET(j.prm.FF, std::string("C:\\VelmoraSamples\\macros\\hd-custmast.fld"));
       Out(j, "comm-xls.xls");
     }},
    {"hd-dos", "hd-dos.dos", [](Job& j) { j.prm.PG = 0x81100009u; HdCust(j); Out(j, "hd-dos.dos"); }},
    {"lf-mdb", "lf-mdb.mdb", [](Job& j) {
       j.prm.PG = 0x82100003u;
       Lanfile(j, "SALES");
       SET(j.prm.TBL, std::string("SALES"));
       j.prm.AV = 9;
       Out(j, "lf-mdb.mdb");
     }},
    {"lf-wk1", "lf-wk1.wk1", [](Job& j) { j.prm.PG = 0x82100001u; Lanfile(j, "SALES"); j.prm.WJ = 2; Out(j, "lf-wk1.wk1"); }},
    {"lf-cobol", "lf-cobol.dat", [](Job& j) { j.prm.PG = 0x82100007u; Lanfile(j, "SALES"); j.prm.MR = 40; Out(j, "lf-cobol.dat"); }},
    {"comm-dbf", "comm-dbf.dbf", [](Job& j) { j.prm.PG = 0x81100004u; Comm(j); Out(j, "comm-dbf.dbf"); }},
    {"comm-mdb", "comm-mdb.mdb", [](Job& j) {
       j.prm.PG = 0x81100003u;
       Comm(j);
       SET(j.prm.TBL, std::string("CUSTMAST"));
       j.prm.AV = 9;
       Out(j, "comm-mdb.mdb");
     }},
    {"comm-text", "comm-text.txt", [](Job& j) { j.prm.PG = 0x81100008u; Comm(j); Out(j, "comm-text.txt"); }},
    // PC files back into new office files: the images must come out the same.
    {"csv-to-hd", "-", [](Job& j) {
       j.prm.PG = 0x81000005u;
       Office(j, true, "CSVIN", 120, 1200, "hd-custmast.fld");
       Out(j, "fd-csv.csv");
     }},
    // The year-2000 family over DUEDATES (its date flagged in the field file the script
    // writes): out to CSV, and rewritten into a new diskette file with room for the century
    // (on the same drive the job would ask first).
    {"y2k-csv", "y2k-csv.csv", [](Job& j) {
       j.prm.PG = 0x87100005u;
       Office(j, true, "DUEDATES", 16, 160, "duedates.fld");
       Out(j, "y2k-csv.csv");
     }},
    {"y2k-rewrite", "-", [](Job& j) {
       j.prm.PG = 0x8710000Fu;
       Office(j, true, "DUEDATES", 16, 160, "duedates.fld");
       j.prm.CD = NameToDevNo("FDD0");
       SET(j.prm.CF, std::string("DUENEW"));
       j.prm.y2kRecLen = 18;
       j.prm.y2kBlkLen = 252;
     }},
    // Lists: two PTOS files of three (CSVIN is the import above), each into its own CSV
    // file of one folder.
    {"hd-list-csv", "list/", [](Job& j) {
       j.prm.PG = 0x81100005u;
       HdCust(j);
       FileList(j, {"CUSTMAST", "PRICE", "CSVIN"}, 1);
       Out(j, "list\\");
     }},
    // The same two files as two sheets of one workbook (the export's two passes).
    {"hd-list-xls", "hd-list-xls.xls", [](Job& j) {
       j.prm.PG = 0x81100002u;
       HdCust(j);
       FileList(j, {"CUSTMAST", "PRICE", "CSVIN"}, 1);
       Out(j, "hd-list-xls.xls");
     }},
    {"dos-to-fd", "-", [](Job& j) {
       j.prm.PG = 0x81000009u;
       Office(j, false, "DOSIN", 80, 240, "fd-custmast.fld");
       Out(j, "hd-dos.dos");
     }},
    // The CSV file again, added to the end of CSVIN.
    {"csv-to-hd-append", "-", [](Job& j) {
       j.prm.PG = 0x81000005u;
       Office(j, true, "CSVIN", 120, 1200, "hd-custmast.fld");
       j.prm.DM = 3;
       Out(j, "hd-range-csv.csv");
     }},
    {"dbf-to-fd", "-", [](Job& j) {
       j.prm.PG = 0x81000004u;
       Office(j, false, "DBFIN", 80, 240, "fd-custmast.fld");
       Out(j, "hd-dbf.dbf");
     }},
    {"xls-to-hd", "-", [](Job& j) {
       j.prm.PG = 0x81000002u;
       Office(j, true, "XLSIN", 120, 1200, "hd-custmast.fld");
       SET(j.prm.SN, std::string("CUSTMAST"));
       j.prm.SR = 2;  // the row after the field names
       Out(j, "fd-xls.xls");
     }},
    {"wk1-to-fd", "-", [](Job& j) {
       j.prm.PG = 0x81000001u;
       Office(j, false, "WK1IN", 80, 240, "fd-custmast.fld");
       j.prm.SR = 2;
       Out(j, "fd-wk1.wk1");
     }},
    {"mdb-to-hd", "-", [](Job& j) {
       j.prm.PG = 0x81000003u;
       Office(j, true, "MDBIN", 120, 1200, "hd-custmast.fld");
       SET(j.prm.TBL, std::string("CUSTMAST"));
       j.prm.AV = 9;
       Out(j, "hd-mdb.mdb");
     }},
    {"sdf-to-hd", "-", [](Job& j) {
       j.prm.PG = 0x81000006u;
       Office(j, true, "SDFIN", 120, 1200, "hd-custmast.fld");
       Out(j, "hd-sdf.sdf");
     }},
    {"cobol-to-hd", "-", [](Job& j) {
       j.prm.PG = 0x81000007u;
       Office(j, true, "CBLIN", 120, 1200, "hd-custmast.fld");
       j.prm.MR = 120;
       Out(j, "hd-cobol.dat");
     }},
    {"text-to-fd", "-", [](Job& j) {
       j.prm.PG = 0x81000008u;
       Office(j, false, "TXTIN", 80, 240, "fd-custmast.fld");
       Out(j, "fd-text.txt");
     }},
    // The LANFILE data SALESBK (its file is not there yet) from the LANFILE export.
    {"csv-to-lf", "-", [](Job& j) {
       j.prm.PG = 0x82000005u;
       Lanfile(j, "SALESBK");
       Out(j, "lf-csv.csv");
     }},
    // Both LANFILE data, each into its own CSV file of one folder.
    {"lf-list-csv", "lflist/", [](Job& j) {
       j.prm.PG = 0x82100005u;
       Lanfile(j, "SALES");
       j.prm.multiFile = 1;
       std::memset(j.lf.ent[1].name, ' ', 8);
       std::memcpy(j.lf.ent[1].name, "SALESBK", 7);
       j.lf.ent[1].selected = 1;
       j.lf.count = j.lf.selCount = 2;
       Out(j, "lflist\\");
     }},
    // A CSV file into communication data: the office records go to a PC file.
    {"csv-to-comm", "COMM-IN.DAT", [](Job& j) {
       j.prm.PG = 0x81000005u;
       j.opt.IBMFLG = '1';
       SET(j.prm.MIF, j.results + "COMM-IN.DAT");  // the engine names it in capitals
       j.prm.MIR = 120;
       j.prm.MIB = 1200;
       j.prm.KC = 5;
       SET(j.prm.FF, std::string("C:\\VelmoraSamples\\macros\\hd-custmast.fld"));
       Out(j, "fd-csv.csv");
     }},
    // LANPLAN: PLAN3 of the diskette (a LANPLAN 3 sheet) and PLAN5 of PTOS volume 0 (LANPLAN
    // 5) out to both workbook kinds, 1-2-3 (the ruled-line merge on for PLAN5) and CSV.
    {"fd-plan3-xls5", "fd-plan3-xls5.xls", [](Job& j) {
       j.prm.PG = 0x83100002u;
       Plan(j, false, "PLAN3", "A1", "SR8192");
       j.prm.EV = 3;  // Excel 95
       SET(j.prm.SN, std::string("PLAN3"));
       Out(j, "fd-plan3-xls5.xls");
     }},
    {"hd-plan5-xls", "hd-plan5-xls.xls", [](Job& j) {
       j.prm.PG = 0x83100002u;
       Plan(j, true, "PLAN5", "A1", "D130");
       j.prm.EV = 5;  // Excel 97-2003
       j.prm.KM = 2;
       j.prm.MK = 2;
       SET(j.prm.SN, std::string("PLAN5"));
       Out(j, "hd-plan5-xls.xls");
     }},
    {"fd-plan3-wk1", "fd-plan3-wk1.wk1", [](Job& j) {
       j.prm.PG = 0x83100001u;
       Plan(j, false, "PLAN3", "A1", "SR8192");
       j.prm.WJ = 2;
       Out(j, "fd-plan3-wk1.wk1");
     }},
    {"hd-plan5-wk3-merged", "hd-plan5-wk3-merged.wk3", [](Job& j) {
       j.prm.PG = 0x83100001u;
       Plan(j, true, "PLAN5", "A1", "SR8192");
       j.prm.WJ = 3;
       j.prm.WD = 2;
       j.prm.MK = 1;
       Out(j, "hd-plan5-wk3-merged.wk3");
     }},
    {"fd-plan3-csv", "fd-plan3-csv.csv", [](Job& j) {
       j.prm.PG = 0x83100005u;
       Plan(j, false, "PLAN3", "A1", "SR8192");
       Out(j, "fd-plan3-csv.csv");
     }},
    {"fd-plan3-csv-append", "fd-plan3-csv.csv", [](Job& j) {
       j.prm.PG = 0x83100005u;
       Plan(j, false, "PLAN3", "A1", "SR8192");
       j.prm.DM = 3;
       Out(j, "fd-plan3-csv.csv");
     }},
    // Tabs, no quotes, blanks kept, rows 3 to 125 only.
    {"hd-plan5-csv-tab", "hd-plan5-csv-tab.csv", [](Job& j) {
       j.prm.PG = 0x83100005u;
       Plan(j, true, "PLAN5", "A1", "SR8192");
       j.prm.DQ = 2;
       j.prm.SV = 2;
       j.prm.SP = 2;
       j.prm.SR = 3;
       j.prm.ER = 125;
       Out(j, "hd-plan5-csv-tab.csv");
     }},
    // And back into new sheets: the workbooks, the worksheet and the tab CSV file.
    {"xls5-to-fd-plan", "-", [](Job& j) {
       j.prm.PG = 0x83000002u;
       Plan(j, false, "PLANXL", "A1", "IV65536");
       j.prm.PV = 1;  // LANPLAN 4 (the LANPLAN 3 layout)
       SET(j.prm.SN, std::string("PLAN3"));
       Out(j, "fd-plan3-xls5.xls");
     }},
    {"xls-to-hd-plan", "-", [](Job& j) {
       j.prm.PG = 0x83000002u;
       Plan(j, true, "PLANXL8", "A1", "IV65536");
       j.prm.PV = 2;
       j.prm.MK = 2;
       SET(j.prm.SN, std::string("PLAN5"));
       Out(j, "hd-plan5-xls.xls");
     }},
    {"wk1-to-fd-plan", "-", [](Job& j) {
       j.prm.PG = 0x83000001u;
       Plan(j, false, "PLANWK", "A1", "IV8192");
       j.prm.PV = 1;
       Out(j, "fd-plan3-wk1.wk1");
     }},
    {"csv-to-hd-plan", "-", [](Job& j) {
       j.prm.PG = 0x83000005u;
       Plan(j, true, "PLANCSV", "A1", "");
       j.prm.PV = 2;
       j.prm.DQ = 2;
       j.prm.SV = 2;
       Out(j, "hd-plan5-csv-tab.csv");
     }},
    // The diskette's new sheets read out again.
    {"fd-planxl-csv", "fd-planxl-csv.csv", [](Job& j) {
       j.prm.PG = 0x83100005u;
       Plan(j, false, "PLANXL", "A1", "SR8192");
       Out(j, "fd-planxl-csv.csv");
     }},
    {"fd-planwk-csv", "fd-planwk-csv.csv", [](Job& j) {
       j.prm.PG = 0x83100005u;
       Plan(j, false, "PLANWK", "A1", "SR8192");
       Out(j, "fd-planwk-csv.csv");
     }},
    // Two sheets of PTOS volume 0 of three (PLANXL8 left out), as two sheets of one workbook.
    {"hd-plan-list-xls", "hd-plan-list-xls.xls", [](Job& j) {
       j.prm.PG = 0x83100002u;
       Plan(j, true, "PLAN5", "A1", "SR8192");
       j.prm.EV = 5;
       FileList(j, {"PLAN5", "PLANXL8", "PLANCSV"}, 1);
       Out(j, "hd-plan-list-xls.xls");
     }},
    // A RERARID document of the diskette in drive B out as text and RTF, and the text back in
    // as a new document.
    {"lw-text", "lw-text.txt", [](Job& j) {
       j.prm.PG = 0x84100008u;
       j.prm.BD = NameToDevNo("FDD1");
       SET(j.prm.BN, std::string("REPO000001"));
       Out(j, "lw-text.txt");
     }},
    {"lw-rtf", "lw-rtf.rtf", [](Job& j) {
       j.prm.PG = 0x8410000Bu;
       j.prm.BD = NameToDevNo("FDD1");
       SET(j.prm.BN, std::string("REPO000001"));
       Out(j, "lw-rtf.rtf");
     }},
    {"lw-ichitaro", "lw-ichitaro.JBW", [](Job& j) {
       j.prm.PG = 0x8410000Au;
       j.prm.BD = NameToDevNo("FDD1");
       SET(j.prm.BN, std::string("REPO000001"));
       Out(j, "lw-ichitaro.jbw");  // the default version's extension replaces it
     }},
    {"rtf-to-lw", "-", [](Job& j) {
       j.prm.PG = 0x8400000Cu;
       j.prm.BD = NameToDevNo("FDD1");
       SET(j.prm.BN, std::string("BRTF000001"));
       j.prm.MG = 40;
       j.prm.PL = 30;
       j.prm.WV = 1;
       Out(j, "lw-rtf.rtf");
     }},
    {"text-to-lw", "-", [](Job& j) {
       j.prm.PG = 0x84000008u;
       j.prm.BD = NameToDevNo("FDD1");
       SET(j.prm.BN, std::string("BTXT000001"));
       j.prm.MG = 40;
       j.prm.PL = 30;
       j.prm.WV = 1;
       Out(j, "lw-text.txt");
     }},
    // The library diskette (drive C): SUL library SRCLIB's members and SYS@BAS's programs out
    // as text, text back in as new members, each read out again.
    {"sul-text", "sul-text.txt", [](Job& j) {
       j.prm.PG = 0x8510000du;
       SulMember(j, "SRCLIB", "PAYROLL");
       Out(j, "sul-text.txt");
     }},
    {"sul-text-report", "sul-text-report.txt", [](Job& j) {
       j.prm.PG = 0x8510000du;
       SulMember(j, "SRCLIB", "REPORT");
       Out(j, "sul-text-report.txt");
     }},
    {"bas-text", "bas-text.txt", [](Job& j) {
       j.prm.PG = 0x8510000eu;
       BasMember(j, "PROG");
       Out(j, "bas-text.txt");
     }},
    {"bas-text-table", "bas-text-table.txt", [](Job& j) {
       j.prm.PG = 0x8510000eu;
       BasMember(j, "TABLE");
       Out(j, "bas-text-table.txt");
     }},
    {"text-to-sul", "-", [](Job& j) {
       j.prm.PG = 0x8500000du;
       SulMember(j, "SRCLIB", "PAYNEW");
       j.prm.KC = 1;  // INTERNAL
       j.prm.TT = 1;  // CBL
       Out(j, "sul-text-report.txt");
     }},
    {"text-to-bas", "-", [](Job& j) {
       j.prm.PG = 0x8500000eu;
       BasMember(j, "PROGNEW");
       Out(j, "bas-text.txt");
     }},
    {"sul-text-new", "sul-text-new.txt", [](Job& j) {
       j.prm.PG = 0x8510000du;
       SulMember(j, "SRCLIB", "PAYNEW");
       Out(j, "sul-text-new.txt");
     }},
    {"bas-text-new", "bas-text-new.txt", [](Job& j) {
       j.prm.PG = 0x8510000eu;
       BasMember(j, "PROGNEW");
       Out(j, "bas-text-new.txt");
     }},
    // The library utilities: a member and a program deleted, a new SUL library allocated and
    // initialised.
    {"sul-delete", "-", [](Job& j) {
       j.prm.PG = 0x06000043u;
       SulMember(j, "SRCLIB", "REPORT");
     }},
    {"bas-delete", "-", [](Job& j) {
       j.prm.PG = 0x06000063u;
       BasMember(j, "TABLE");
     }},
    {"sul-allocate", "-", [](Job& j) {
       j.prm.PG = 0x06000045u;
       SulMember(j, "NEWLIB", "");
       j.prm.FT = 1;  // SUL
       j.prm.SC = 26;
     }},
    {"sul-init", "-", [](Job& j) {
       j.prm.PG = 0x06000044u;
       SulMember(j, "NEWLIB", "");
     }},
    // Utilities on the office side: a new file, a copy and its rename.
    {"allocate-hd", "-", [](Job& j) {
       j.prm.PG = 0x06000027u;
       Office(j, true, "NEWFILE", 128, 1024, nullptr);
       j.prm.RC = 50;
     }},
    {"copy-fd", "-", [](Job& j) {
       j.prm.PG = 0x06000024u;
       FdCust(j);
       j.prm.CD = NameToDevNo("FDD0");
       SET(j.prm.CF, std::string("CUSTCOPY"));
     }},
    {"rename-fd", "-", [](Job& j) {
       j.prm.PG = 0x06000025u;
       Office(j, false, "CUSTCOPY", 80, 240, nullptr);
       SET(j.prm.NF, std::string("CUSTREN"));
     }},
    {"delete-hd", "-", [](Job& j) {
       j.prm.PG = 0x06000026u;
       Office(j, true, "NEWFILE", 128, 1024, nullptr);
     }},
};

// The wizard's switches are off: the macro runs in the engine itself, with no confirmation,
// input box or log.
Job Make(const Case& c, const std::string& results) {
  Job j(0);
  j.opt.IBMFLG = '0';
  j.prm.SR = 1;
  j.prm.ER = 999999;
  j.prm.DM = 2;  // an old PC file is replaced
  j.results = results;
  if (!j.results.empty() && j.results.back() != '\\') j.results += '\\';
  c.fill(j);
  return j;
}

int32_t Answer(int32_t number) {
  std::printf("  message %d\n", int(number));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "list" && argc == 2) {
    for (const Case& c : kCases) std::printf("%s %s\n", c.name, c.file);
    return 0;
  }
  if (mode == "write" && argc == 4) {
    int bad = 0;
    for (const Case& c : kCases) {
      Job j = Make(c, argv[3]);
      macro::Blocks b = j.blocks();
      const std::string file = std::string(argv[2]) + "\\" + c.name + ".mcr";
      const int r = macro::WriteMacro(file.c_str(), 1, b, macrotest::EngineEnv());
      std::printf("%s: written %d\n", c.name, r);
      if (r != 1) ++bad;
    }
    return bad ? 1 : 0;
  }
  if (mode == "direct" && argc == 3) {
    int bad = 0;
    for (const Case& c : kCases) {
      Job j = Make(c, argv[2]);
      CConvList list(&j.prm, &j.opt, &j.fil, &j.lf, &j.lw);
      tagSCRIPTAPIPRM host{};
      host.Message = Answer;
      host.prm = &j.prm;
      host.opt = &j.opt;
      host.lwsel = &j.lw;
      host.lfsel = &j.lf;
      host.fil = &j.fil;
      host.list = &list;
      const uint32_t r = (j.prm.PG & 0x80000000u) ? ConvertDLL(&host) : UtilityDLL(&host);
      std::printf("%s: result %u\n", c.name, r);
      if (r != 0 && r != 84) ++bad;
    }
    return bad ? 1 : 0;
  }
  std::fprintf(stderr, "usage: macro_roundtrip_win list | write MACROS RESULTS | direct RESULTS\n");
  return 2;
}
