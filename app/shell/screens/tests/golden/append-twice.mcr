Dim LastError As Long

ScreenON

LastError= ConvBegin
If LastError <> SUCCESS Then GoTo ExitMacro


'---------------------------------------
' PTOS順編成 ==> CSVﾃｷｽﾄ形式

Call ConvParam("DSP", "非表示")

' オプション設定
Call ConvParam("OPT-AD2000", "４桁")
Call ConvParam("OPT-ADYY1900", "0")

Call ConvParam("PG", "PGIBTOCSV")
Call ConvParam("FF", "C:\FLD\CUST.FLD")
Call ConvParam("MF", "C:\DATA\CUST.CSV")
Call ConvParam("DQ", "YES")
Call ConvParam("SV", "CANMA")
Call ConvParam("SP", "YES")
Call ConvParam("ID", "FDD0")
Call ConvParam("KC", "JEF(12P)")
Call ConvParam("IF", "CUSTMAST")
Call ConvParam("SR", "1")
Call ConvParam("ER", "999999")
Call ConvParam("DM", "CHECK")

LastError = ConvStart
If LastError <> SUCCESS Then GoTo ExitMacro


'---------------------------------------
' LANFILE ==> MS-Excel

Call ConvParam("DSP", "非表示")

' オプション設定
Call ConvParam("OPT-AD2000", "４桁")
Call ConvParam("OPT-ADYY1900", "0")

Call ConvParam("PG", "PGLFTOEXCL")
Call ConvParam("EV", "V5")
Call ConvParam("MF", "C:\DATA\SALES.XLS")
Call ConvParam("SN", "")
Call ConvParam("FD", "FDD1")
Call ConvParam("PD", "HDD3")
Call ConvParam("DN", "SALES")
Call ConvParam("SR", "1")
Call ConvParam("ER", "999999")
Call ConvParam("DM", "CHECK")

LastError = ConvStart
If LastError <> SUCCESS Then GoTo ExitMacro


'---------------------------------------
' PTOS ﾕｰﾃｨﾘﾃｨ(ﾌｧｲﾙｺﾋﾟｰ)

Call ConvParam("DSP", "非表示")

' オプション設定
Call ConvParam("OPT-AD2000", "４桁")
Call ConvParam("OPT-ADYY1900", "0")

Call ConvParam("PG", "PGIBFCOPY")
Call ConvParam("ID", "FDD0")
Call ConvParam("IF", "CUSTMAST")
Call ConvParam("CD", "FDD1")
Call ConvParam("CF", "CUSTCOPY")
Call ConvParam("DM", "CHECK")

LastError = ConvStart
If LastError <> SUCCESS Then GoTo ExitMacro

ExitMacro:
If LastError <> SUCCESS Then ConvMessage(LastError)

ConvEnd
