#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QColor>
#include <QDate>
#include <QDateEdit>
#include <QWidget>

#include "Caixas.h"
#include "CorrigirDia.h"
#include "Currency.h"
#include "Fabrica.h"
#include "Registro.h"
#include "Verificacao.h"

class JanelaDetalhes;
class JanelaSobreABase;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStringListModel;
class QToolButton;

// A titled group of radio buttons read and set by index (the main window's "IAT").
class TRadioGroup;
class TDateTimePicker;
class TJanelaCorrecoes;

// The main window: connection settings, the printer and day to check, the two actions and the
// totals they show. It owns the connection, the three queries and the verification state.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The connection strip along the top: host, user, password, database and port of the server.
    QFrame* Panel2;
    QLineEdit* edtHostNameDestino;
    QLineEdit* edtUsuarioDestino;
    QLineEdit* edtSenhaDestino;
    QLineEdit* edtDBDestino;
    QLineEdit* lbledtiPorta;
    // "TLS: <mode>…" in the strip, over the right end of "Data Base": opens "Conexão segura".
    QToolButton* btnSeguranca;
    // The day whose reduction is checked.
    TDateTimePicker* DateTimePicker1;
    // "Nº de Fabricação": the printer's serial number.
    QLineEdit* edtNumero;
    // "IAT": the printer's rule for an item's two decimals, Arredondamento (0) or Truncamento (1).
    TRadioGroup* rgIAT;
    // "Cupons Faltando": "Filtrar" also lists the coupon numbers missing from the reduction's range.
    QCheckBox* CheckBox1;
    // "Filtrar".
    QPushButton* Button1;
    // The reduction's five totals: gross sales, cancellations, discounts, surcharges and net sales.
    QLineEdit* edtVBECF;
    QLineEdit* edtCanECF;
    QLineEdit* edtDescECF;
    QLineEdit* edtAcresECF;
    QLineEdit* edtLiquidoECF;
    // The same five totals added up from the item rows by the IAT rule.
    QLineEdit* edtVB;
    QLineEdit* edtCan;
    QLineEdit* edtDesc;
    QLineEdit* edtAcres;
    QLineEdit* edtLiquido;
    // Under each pair of totals: the reduction's minus the items'.
    QLabel* lVB;
    QLabel* lCanc;
    QLabel* lDesc;
    QLabel* lAcres;
    QLabel* lLiquido;
    // "Corrigir".
    QPushButton* Button2;
    QPushButton* btnPeriodo;
    QPushButton* btnCorrecoes;
    // "Arquivo da impressora…": the printer's own file confronted with the database.
    QPushButton* btnArquivo;
    // "Sobre a base…": what the database of the connection fields holds of what the program reads.
    QPushButton* btnSobreABase;
    // "Detalhes…": the facts behind the last "Filtrar" that found a reduction.
    QPushButton* btnDetalhes;
    // Under the buttons: the missing coupon numbers of the last "Filtrar", and "Copiar" to take them.
    QLabel* lblFaltando;
    QPushButton* btnCopiarFaltando;
    // The status line at the bottom: what the window is doing, else the last action on what it
    // shows (an error among them), else why its totals are grey, else what the totals are.
    QLabel* lblSituacao;

private:
    // Owns the connection and the queries below, and makes the sources of the window's actions.
    std::unique_ptr<BancoDaJanela> banco_;

public:
    // The one connection to the point-of-sale database, with the settings of the fields.
    TZConnection& ZConnection1;
    // The item rows and the documents, read forward-only as the server sends them.
    TZQuery& ZQuery1;
    // The reduction's query: open on its row from one "Filtrar" to the next.
    TZQuery& ZQuery2;
    // The coupon list and every other read or write.
    TZQuery& ZQuery3;

    // "Filtrar": the reduction, the item totals, the comparison and the missing coupons.
    void Button1Click();
    // "Corrigir": moves item rows towards the reduction, then runs "Filtrar" again.
    void Button2Click();
    // "Corrigir pelo arquivo": the printer's file `caminho` read again for `dia` and its values
    // written on the item rows that differ, through "Corrigir"'s preview, lock, transaction and
    // record, with the connection of the fields; the window's printer, day and rule become the
    // day's, and "Filtrar" shows it after. True when something was written.
    bool CorrigirPeloArquivo(const QString& caminho, const DiaDeEcf& dia, Regra regra);
    // Sets the printer, day and rule, and runs "Filtrar"; false when it ended in an error.
    bool AbrirDia(const QString& serie, QDate dia, Regra regra);
    // Puts back a recorded correction with the connection of the fields, then shows its day.
    void DesfazerCorrecao(const std::string& id);
    // The list of recorded corrections, opened by "Correções…".
    void AbrirCorrecoes();
    void AbrirSobreABase();
    TJanelaCorrecoes* JanelaDeCorrecoes() const { return correcoes_; }
    // "Detalhes…": reads the details of the last check and shows them in their own window.
    void AbrirDetalhes();

    // The labeled edit field's caption, for the fields that have one.
    QLabel* RotuloDe(const QLineEdit* campo) const;

    // The settings of the last "Filtrar" that found a reduction, kept per user for the next start:
    // connection without the password, serial number, IAT rule and "Cupons Faltando".
    void LembrarConfiguracoes() const;
    // Puts the kept settings into the fields; false, and nothing changed, when none were kept.
    bool AplicarConfiguracoesLembradas();
    // The connection settings as the fields hold them now (the port as PortaDoTexto reads it), with
    // the TLS settings of "Conexão segura".
    DadosDeConexao DadosDosCampos() const;
    const SegurancaDaConexao& Seguranca() const { return seguranca_; }
    void DefinirSeguranca(const SegurancaDaConexao& s);

    // The verification state, read by tests.
    int CooInicial() const { return resultado_.Faixa().cooInicial; }
    int CooFinal() const { return resultado_.Faixa().cooFinal; }
    Currency VB() const { return resultado_.totaisItens[kVB]; }
    Currency Canc() const { return resultado_.totaisItens[kCanc]; }
    Currency Desc() const { return resultado_.totaisItens[kDesc]; }
    Currency Acres() const { return resultado_.totaisItens[kAcres]; }
    Currency Liquido() const { return resultado_.totaisItens[kLiquido]; }
    // The last check, as far as it went.
    const Resultado& UltimaVerificacao() const { return resultado_; }

protected:
    bool event(QEvent* e) override;

private:
    QLineEdit* CampoRotulado(QWidget* pai, const char* nome, const QString& rotulo, int x, int y, int w,
                             bool direitaParaEsquerda);
    QLabel* RotuloDiferenca(const char* nome, int direita);
    void EscreverDiferenca(QLabel* rotulo, const QString& texto);
    void MostrarZeros();
    void MostrarTotais(const Resultado& r);
    // Empties the ten totals and the five differences: nothing on screen belongs to another check.
    void LimparTotais();
    // The printer, day and rule typed in the window, as "Filtrar" reads them.
    struct Entradas {
        QString numero;
        QDate dia;
        Regra regra = Regra::Arredondamento;
        bool operator==(const Entradas&) const = default;
    };
    Entradas EntradasDaJanela() const;
    // The serial number as typed, without the blanks around it.
    QString NumeroDigitado() const;
    // Verdict colours while the window's printer, day and rule are those the totals were computed
    // from; grey otherwise, and always for the zeros of a day without a reduction.
    void PintarTotais();
    // The status line: connecting, else the last event, else why the totals are grey, else what
    // they are.
    void AtualizarSituacao();
    // The last action on what the window shows; "Filtrar" and every change of a field clear it.
    void Informar(const QString& evento);
    // The line of missing coupons of `r`, or empty when they were not looked for.
    void MostrarFaltando(const Resultado& r, bool procurados);
    // A warning line where the fields no longer name the printer-day and rule being corrected.
    QString AvisoDeCampos(const DiaDeEcf& dia, Regra regra) const;
    // The preview of a plan as "Confirmar correção" shows it, the window's own warning first.
    PreviaDaCorrecao Previa(const casos::PreviaAConfirmar& previa) const;
    // The window's side of its use cases: its fields, boxes and status line.
    class PortaDoFiltrar;
    class PortaDoCorrigir;
    // "Corrigir"'s ending for any of its use cases, which `corrigir` runs with the window's port on
    // `r`: "Dados Ok", the other rule put in the window, then "Filtrar" on every path but a
    // cancelled preview and an error before the correction began; the error is raised after it.
    void Corrigir(const std::function<void(casos::PortaDaCorrecao&)>& corrigir, casos::ResultadoDaCorrecao& r);
    // Runs an action and shows the error that leaves it, also on the status line; the window stays
    // usable. False when it ended in an error, or did not run because another one runs.
    bool Executar(void (TForm1::*acao)());
    bool Executar(const std::function<void()>& acao);
    // Says that it connects to `destino` while `ligar` connects on a thread of its own, so that
    // the window goes on painting.
    void Conectando(const Destino& destino, const std::function<void()>& ligar);
    // False, with a message, when no serial number is typed: nothing can be checked without it.
    bool NumeroInformado();
    void LerSeparador();

    // What "Corrigir" works on: the printer-day, range and item totals of the last "Filtrar", and
    // whether it finished adding the items of the reduction it found.
    Resultado resultado_;
    bool ativadaUmaVez_ = false;
    TJanelaCorrecoes* correcoes_ = nullptr;
    QStringListModel* numerosDeFabricacao_;
    JanelaDetalhes* janelaDetalhes_ = nullptr;
    JanelaSobreABase* sobreABase_ = nullptr;
    // What the totals on screen were computed from (none while they are empty), their verdict
    // colours, and whether they are the zeros of a day without a reduction.
    std::optional<Entradas> entradasDosTotais_;
    QColor coresDosTotais_[kTotais];
    bool totaisSaoZeros_ = false;
    SegurancaDaConexao seguranca_;
    // What the totals on screen are: the check found, or why there is no reduction.
    QString descricaoDosTotais_;
    QString evento_;
    QString conectando_;
    // An action runs: a second "Filtrar" or "Corrigir" clicked while it connects is ignored.
    bool ocupado_ = false;
};

class TRadioGroup : public QWidget {
    Q_OBJECT

public:
    TRadioGroup(const QString& titulo, const QStringList& itens, QWidget* pai);
    int ItemIndex() const;
    void SetItemIndex(int i);
    QRadioButton* Item(int i) const;

private:
    QGroupBox* grupo_;
    QList<QRadioButton*> itens_;
};

// A date field whose Tab key leaves the field instead of walking its day, month and year, and
// that tells when Enter is pressed in it, as a line edit does. A click in its text selects the
// whole date, and digits typed over the whole date fill it from its first section, so that
// "10012017" typed after Ctrl+A or a click is 10/01/2017. A typed date that does not exist
// ("31022017") is refused with a message and the date typed over comes back, never another day.
class TDateTimePicker : public QDateEdit {
    Q_OBJECT

public:
    TDateTimePicker(QDate dia, QWidget* pai);

signals:
    void returnPressed();
    // A typed date was refused; the message says which and why.
    void recusada(const QString& mensagem);

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    // The digits typed since the date `antes_`, per section from `primeira_` on: the date meant is
    // read from them, not from what the field made of them (it moves a 31 into a shorter month).
    void Digitar(QChar c);
    // Ends the typing: false, with the date typed over put back, when the date meant does not exist.
    bool Conferir();
    QDate antes_;
    int primeira_ = -1;
    QStringList partes_;
    bool digitando_ = false;
};
