' my notes
Print "x"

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

ExitMacro:
If LastError <> SUCCESS Then ConvMessage(LastError)

ConvEnd
