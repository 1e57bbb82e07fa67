-- Prepared database of one review cycle: every table the program reads or writes.
-- The hierarchy column mlccdm of sysgl_zjps_mljbxx and tjl_xm is not written here:
-- the program adds it itself (ProgramColumns) to every database it creates or opens.

-- Projects, undertaking units and their links (project application stage)
CREATE TABLE tjl_xm (
  XMID VARCHAR(36) NOT NULL PRIMARY KEY,
  XH INTEGER,
  XMMC VARCHAR(200),
  SSML VARCHAR(200),
  FGBM VARCHAR(100),
  ZY VARCHAR(100),
  ZYCDDW VARCHAR(200),
  XZDW VARCHAR(200),
  XMFZR VARCHAR(100),
  YJQZSJ_LXSJ DATE,
  YJQZSJ_JTSJ DATE,
  XMJB VARCHAR(50),
  XMJJJNDJDYQ VARCHAR(440),
  XMXZ VARCHAR(100),
  JFAP_ZGS FLOAT,
  JFAP_1ND FLOAT,
  JFAP_2ND FLOAT,
  JFAP_3ND FLOAT,
  JFAP_4ND FLOAT,
  JFAP_5ND FLOAT,
  XMNM VARCHAR(50),
  XMLB VARCHAR(100),
  LXND VARCHAR(10),
  ZTC VARCHAR(200),
  BZ VARCHAR(200),
  TYSHXYDM VARCHAR(18)
);

CREATE TABLE tjl_dw (
  DWID VARCHAR(36) NOT NULL PRIMARY KEY,
  CWDM VARCHAR(36),
  dwmc VARCHAR(100),
  dwjb VARCHAR(20),
  dwlx VARCHAR(20),
  dwls VARCHAR(20),
  gydw VARCHAR(20),
  dwdz VARCHAR(200),
  dwld VARCHAR(50),
  lxr VARCHAR(50),
  lxdh VARCHAR(50),
  tyshxydm VARCHAR(18),
  bz VARCHAR(500)
);

CREATE TABLE tjl_xmMapping (
  XMID VARCHAR(36) NOT NULL UNIQUE,
  DWID VARCHAR(36)
);

-- Attached documents of every stage
CREATE TABLE tjl_files (
  FileID VARCHAR(36) NOT NULL PRIMARY KEY,
  fname TEXT,
  fext TEXT,
  nr BLOB
);

CREATE TABLE tjl_filesMapping (
  FileID VARCHAR(36),
  ID TEXT,
  ftype TEXT
);
CREATE INDEX idx_filesMapping_owner ON tjl_filesMapping (ID, ftype);
CREATE INDEX idx_filesMapping_fileid ON tjl_filesMapping (FileID);

-- Stage of the review cycle and the documents it requires
CREATE TABLE sysgl_gcgl_jdcjgl (
  gznd VARCHAR(10),
  psjd VARCHAR(36)
);

CREATE TABLE tbm_psjd (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  dictkey VARCHAR(20),
  dictvalue VARCHAR(100)
);

CREATE TABLE sysgl_gcgl_wdxx (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  wdlx VARCHAR(100),
  wdsx INTEGER,
  xmzt VARCHAR(20)
);

CREATE TABLE sysgl_gcgl_jdwdzjb (
  id VARCHAR(36) NOT NULL PRIMARY KEY,
  wdid VARCHAR(36)
);

-- Research catalog
CREATE TABLE sysgl_zjps_mljbxx (
  id VARCHAR(64) NOT NULL PRIMARY KEY,
  xh VARCHAR(64),
  yjly VARCHAR(200),
  mlmc VARCHAR(120),
  xtzd VARCHAR(1024),
  yjmd VARCHAR(1024),
  jynr VARCHAR(1024),
  zyxnzb VARCHAR(1024),
  cgyy VARCHAR(1024),
  cgxs VARCHAR(1024),
  sbbm VARCHAR(120),
  sbdw VARCHAR(120),
  kssj DATETIME,
  jtsj DATETIME,
  mljf FLOAT,
  xmly VARCHAR(120),
  xmlb VARCHAR(200),
  xmjb VARCHAR(200),
  sftg INTEGER,
  yjyq VARCHAR(1024),
  xmxz VARCHAR(200),
  mlbh VARCHAR(120),
  mlyq BLOB,
  mlnd INTEGER,
  mlzy VARCHAR(200),
  pid VARCHAR(64),
  fgbm VARCHAR(120),
  bz VARCHAR(1024)
);
CREATE INDEX idx_mljbxx_pid ON sysgl_zjps_mljbxx (pid);

-- Approved projects of the process-report stages
CREATE TABLE sysgl_jhys_tgxmjbxx (
  id VARCHAR(64) NOT NULL PRIMARY KEY,
  xmxh VARCHAR(64),
  xmbh VARCHAR(120),
  xmmc VARCHAR(120),
  jfzgs FLOAT,
  gznd INTEGER,
  xmzt INTEGER,
  xmid VARCHAR(64),
  fgbm VARCHAR(120),
  xmzy VARCHAR(120),
  zycddw VARCHAR(120),
  dywcdw VARCHAR(120),
  lsddw VARCHAR(120),
  xmfzr VARCHAR(120),
  kyzddw VARCHAR(120),
  xmxz VARCHAR(200),
  xmjb VARCHAR(200),
  xmlb VARCHAR(200),
  lxsj DATETIME,
  jtsj DATETIME,
  ssml VARCHAR(120),
  bgr VARCHAR(64),
  bgsj DATETIME,
  bgsm VARCHAR(2000)
);

-- Declaring organisations and their certificates (unit collection stage)
CREATE TABLE sysgl_sbdwxx_sbdwzzdcb (
  id VARCHAR(32) NOT NULL PRIMARY KEY,
  dwmc VARCHAR(200),
  dwbc VARCHAR(200),
  tyshxydm VARCHAR(18),
  fddbr VARCHAR(50),
  dwdz VARCHAR(200),
  khyh VARCHAR(100),
  zhmc VARCHAR(200),
  yhzh VARCHAR(50),
  lxr VARCHAR(50),
  lxdh VARCHAR(50),
  file VARCHAR(200),
  dwxz VARCHAR(50),
  gznd VARCHAR(10),
  dwxh INTEGER
);

CREATE TABLE sysgl_sbdwxx_yyzz (
  id VARCHAR(32) NOT NULL PRIMARY KEY,
  zslx VARCHAR(50),
  yyqx VARCHAR(100),
  zczj VARCHAR(100),
  clrq DATE,
  file VARCHAR(200),
  sbdwzzdcbId VARCHAR(32),
  gznd VARCHAR(10)
);

CREATE TABLE sysgl_sbdwxx_bmzzzs (
  id VARCHAR(32) NOT NULL PRIMARY KEY,
  zsmc VARCHAR(100),
  zsbh VARCHAR(100),
  ywzl VARCHAR(200),
  zzdj VARCHAR(50),
  yxq VARCHAR(100),
  file VARCHAR(200),
  sbdwzzdcbId VARCHAR(32),
  gznd VARCHAR(10)
);

CREATE TABLE sysgl_sbdwxx_zltxrzzs (
  id VARCHAR(32) NOT NULL PRIMARY KEY,
  zsmc VARCHAR(100),
  zch VARCHAR(100),
  fhbz VARCHAR(200),
  syyw VARCHAR(200),
  fzrq DATE,
  yxq VARCHAR(100),
  file VARCHAR(200),
  sbdwzzdcbId VARCHAR(32),
  gznd VARCHAR(10),
  rzjg VARCHAR(200)
);

CREATE TABLE sysgl_sbdwxx_cwsjbb (
  id VARCHAR(32) NOT NULL PRIMARY KEY,
  zcze FLOAT,
  gdzc FLOAT,
  ldzc FLOAT,
  fzze FLOAT,
  jzc FLOAT,
  sszb FLOAT,
  gyzb FLOAT,
  frzb FLOAT,
  grzb FLOAT,
  gatzb FLOAT,
  wszb FLOAT,
  qyzsr FLOAT,
  lrze FLOAT,
  sds FLOAT,
  jlr FLOAT,
  yylr FLOAT,
  jzcsyl FLOAT,
  zcbzzzl FLOAT,
  qyjsnjssr FLOAT,
  file VARCHAR(200),
  sbdwzzdcbId VARCHAR(32),
  gznd VARCHAR(10)
);

-- Project team members (member collection stage)
CREATE TABLE sysgl_sbdwxx_xmzcy (
  name VARCHAR(50),
  lxfs VARCHAR(50),
  sfzh VARCHAR(18),
  zc VARCHAR(50),
  xl VARCHAR(50),
  age INTEGER,
  zy VARCHAR(100),
  sfzsmj VARCHAR(200),
  xlzssmj VARCHAR(200),
  pyhtsmj VARCHAR(200),
  zczssmj VARCHAR(200),
  sbjnzm VARCHAR(200),
  rylx VARCHAR(20),
  id VARCHAR(32) NOT NULL PRIMARY KEY,
  tyshxydm VARCHAR(18),
  ssml VARCHAR(64),
  gznd VARCHAR(10)
);

-- Code dictionaries
CREATE TABLE tbm_fgbm (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_zy (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_xmjb (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_xmxz (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_xmlb (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_kymu (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_dwjb (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_dwlb (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_dwls (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100), lsdm VARCHAR(20), lsdm_parent VARCHAR(20));
CREATE TABLE tbm_dwgy (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_lsddw (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE tbm_yjly (id VARCHAR(36) NOT NULL PRIMARY KEY, yjlymc VARCHAR(100));
CREATE TABLE tbm_xtzd (id VARCHAR(36) NOT NULL PRIMARY KEY, xtzd VARCHAR(200), yjlyid VARCHAR(36));
CREATE TABLE tbm_ftype (dm VARCHAR(50) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE sbdwxx_dwxz (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE Sbdwxx_zslx (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE Sbdwxx_bmzs (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE Sbdwxx_zzdj (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE Sbdwxx_zlzs (dm VARCHAR(20) NOT NULL PRIMARY KEY, mc VARCHAR(100));
CREATE TABLE sbdwxx_rylx (mc VARCHAR(20) NOT NULL PRIMARY KEY);
CREATE TABLE sbdwxx_xl (mc VARCHAR(20) NOT NULL PRIMARY KEY);
